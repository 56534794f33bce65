/*
 * Serves the generic edit dialog's item table through a mode: edit_items_of_mode decides how many
 * items count, items_to_show copies that many out to the control, and store_items copies the
 * control's answers back. Both copy functions read edit_mode when they run, so the mode must be
 * set before either is called. set_working_direcory fills item 1 and sets folder mode itself
 * before handing the state to show_modal.
 */
#include "kestrel/definition/edit_items.h"

#include <algorithm>

#include "common/folders.h"

namespace ostrel::kestrel {

int edit_items_of_mode(const edit_dialog_state& state) {
  switch (state.edit_mode) {
    case edit_list:
      // A negative edit_item_count shows no items; for example -3 gives 0.
      return std::max(0, state.edit_item_count);
    case edit_one_text:
    case edit_folder:
      return 1;
    case edit_four_items:
      return 4;
    case edit_five_items:
      return 5;
  }
  // A mode outside 0 to 4 matches no case and shows no items.
  return 0;
}

std::vector<edit_item> items_to_show(const edit_dialog_state& state) {
  const auto item = [&](int n) {
    // n counts from 1, so the bound check is n <= size before reading items[n - 1]; with two table
    // items, item(4) gives an empty edit_item.
    return static_cast<std::size_t>(n) <= state.items.size() ? state.items[n - 1] : edit_item{};
  };
  if (state.edit_mode == edit_one_text || state.edit_mode == edit_folder) {
    edit_item only;
    only.text = item(1).text;
    return {only};
  }
  std::vector<edit_item> shown;
  for (int n = 1; n <= edit_items_of_mode(state); ++n) shown.push_back(item(n));
  return shown;
}

void store_items(edit_dialog_state& state, const std::vector<edit_item>& shown) {
  const std::size_t count =
      std::min(static_cast<std::size_t>(edit_items_of_mode(state)), shown.size());
  // The table only grows. Caption, help, limits and flag of stored items are never overwritten.
  if (state.items.size() < count) state.items.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    state.items[i].kind = shown[i].kind;
    state.items[i].value = shown[i].value;
    state.items[i].text = shown[i].text;
  }
}

int set_working_direcory(edit_dialog_state& state, std::string& working_folder,
                         const std::function<void(edit_dialog_state&)>& show_modal) {
  state.edit_caption = "Specify the current working directory";
  if (state.items.empty()) state.items.resize(1);
  state.items[0].text = working_folder;
  // Cleared so that only this dialog's ending decides the result.
  state.dialog_cancelled = 0;
  state.edit_mode = edit_folder;
  show_modal(state);
  // An emptied table or a blank folder text counts as a cancel, and working_folder keeps its old
  // value.
  if (state.dialog_cancelled != 0 || state.items.empty() || state.items[0].text.empty()) return -1;
  working_folder = state.items[0].text;
  change_to_folder(working_folder);
  return 0;
}

}  // namespace ostrel::kestrel
