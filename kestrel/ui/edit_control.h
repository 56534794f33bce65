// The data edit control: a short list of items, each a labelled text box, or a check box
// for an on/off item (kind 3); a numeric item (kind 1) must hold a number. Used through
// clear, the mode, add, lay out, check and get, as the edit dialog drives it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QGridLayout;

namespace ostrel::kestrel::ui {

inline constexpr int32_t edit_kind_number = 1;
inline constexpr int32_t edit_kind_option = 3;

class EditControl final : public QWidget {
 public:
  explicit EditControl(QWidget* parent = nullptr);

  void clear_items();
  void set_mode(int32_t mode) { mode_ = mode; }
  int32_t mode() const { return mode_; }
  void add_item(int32_t kind, float value, const std::string& text, const std::string& caption,
                const std::string& help, float limit_1, float limit_2, bool flag);
  // Builds the widgets of the items added.
  void layout_items();
  // Returns why an entry is not acceptable, or an empty text.
  std::string check_items() const;
  // Gives back the kind, value and text of item `number` (from 1).
  void get_item(int number, int32_t& kind, float& value, std::string& text) const;
  // Sets the text of item `number` (from 1), as typed.
  void set_item_text(int number, const std::string& text);
  int item_count() const { return static_cast<int>(items_.size()); }
  QWidget* item_widget(int number) const;

 private:
  struct item {
    int32_t kind = 0;
    float value = 0;
    std::string text, caption, help;
    QWidget* widget = nullptr;
  };
  std::vector<item> items_;
  QGridLayout* grid_ = nullptr;
  int32_t mode_ = 0;
};

}  // namespace ostrel::kestrel::ui
