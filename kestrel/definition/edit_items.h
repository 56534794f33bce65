// The generic edit dialog's table and modes, and the working-directory dialog built on it.
// Items are numbered from 1: item n is items[n - 1].
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::kestrel {

struct edit_item {
  int32_t kind = 0;  // as the edit control knows it (3: an on/off option)
  float value = 0;   // an on/off option is on at 1
  std::string text;
  std::string caption;
  std::string help;
  float limit_1 = 0, limit_2 = 0;
  bool flag = false;
  friend bool operator==(const edit_item&, const edit_item&) = default;
};

// The modes of the edit dialog.
inline constexpr int32_t edit_list = 0;        // edit_item_count items
inline constexpr int32_t edit_one_text = 1;    // one text item
inline constexpr int32_t edit_folder = 2;      // the working folder
inline constexpr int32_t edit_four_items = 3;  // four items
inline constexpr int32_t edit_five_items = 4;  // five items

// What the edit dialog shows and gives back, and the result of Kestrel's modal dialogs.
struct edit_dialog_state {
  std::vector<edit_item> items;
  int32_t edit_item_count = 0;
  int32_t edit_mode = edit_list;
  std::string edit_caption = "Edit Data";
  int16_t dialog_cancelled = 0;  // -1 cancelled, 0 ended with "Done"
};

// Returns how many items the mode shows and reads back: edit_item_count in mode 0, one in
// modes 1 and 2, four in mode 3, five in mode 4.
int edit_items_of_mode(const edit_dialog_state& state);

// Returns the items handed to the edit control: items 1 to the mode's count, except that
// modes 1 and 2 hand one item of kind 0, value 0 and item 1's text, with no caption, help,
// limits or flag. Missing table items count as empty.
std::vector<edit_item> items_to_show(const edit_dialog_state& state);

// Stores what the control gives back (kind, value and text of each item of the mode) in
// the table, growing it when it is shorter.
void store_items(edit_dialog_state& state, const std::vector<edit_item>& shown);

// The working-directory dialog: shows the edit dialog in folder mode on the working
// folder through `show_modal`; when it ends with "Done" and a folder text, the folder
// becomes the working folder and the current folder. Returns 0 then, else -1.
int set_working_direcory(edit_dialog_state& state, std::string& working_folder,
                         const std::function<void(edit_dialog_state&)>& show_modal);

}  // namespace ostrel::kestrel
