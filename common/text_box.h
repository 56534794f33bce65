// A text box as the logic sees it: a text to read and to set. The Qt side wraps a
// QLineEdit (common/qt); tests and headless callers use TextValue.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

class TextBox {
 public:
  virtual ~TextBox() = default;
  virtual std::string text() const = 0;
  virtual void set_text(std::string_view text) = 0;
};

// A text box that is only a text.
class TextValue final : public TextBox {
 public:
  explicit TextValue(std::string_view text = {}) : text_(text) {}
  std::string text() const override { return text_; }
  void set_text(std::string_view text) override { text_ = std::string(text); }

 private:
  std::string text_;
};

}  // namespace ostrel
