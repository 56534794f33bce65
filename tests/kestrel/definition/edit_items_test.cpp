// The edit dialog's modes and the working-directory dialog built on it.
#include "kestrel/definition/edit_items.h"

#include <gtest/gtest.h>

#include "common/folders.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

// Builds count items with the texts t1, t2 and so on and a shared caption "c"; edit_item_count 2
// is the number that list mode shows.
edit_dialog_state table_of(int count) {
  edit_dialog_state state;
  for (int n = 1; n <= count; ++n)
    state.items.push_back({3, 1, "t" + std::to_string(n), "c", "h", 1, 2, true});
  state.edit_item_count = 2;
  return state;
}

TEST(EditItems, EachModeShowsAndReadsBackItsItems) {
  // The number of items each mode shows: list mode shows edit_item_count, the text and folder
  // modes show one, and the four- and five-item modes show a fixed count whatever the table's
  // size.
  const struct {
    int32_t mode;
    std::size_t shown;
  } modes[] = {{edit_list, 2},
               {edit_one_text, 1},
               {edit_folder, 1},
               {edit_four_items, 4},
               {edit_five_items, 5}};
  for (const auto& m : modes) {
    edit_dialog_state state = table_of(6);
    state.edit_mode = m.mode;
    const auto shown = items_to_show(state);
    ASSERT_EQ(shown.size(), m.shown) << m.mode;
    // The text and folder modes show a new item that holds only the first item's text; the other
    // modes show the stored items as they are.
    if (m.mode == edit_one_text || m.mode == edit_folder)
      EXPECT_EQ(shown[0], (edit_item{0, 0, "t1", "", "", 0, 0, false}));
    else
      EXPECT_EQ(shown.back(), state.items[m.shown - 1]);
    std::vector<edit_item> back(6, edit_item{7, 5, "new", "x", "y", 9, 9, false});
    // store_items writes back only as many items as the mode showed, and items past that count
    // keep their texts.
    store_items(state, back);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(state.items[i].text, i < m.shown ? "new" : "t" + std::to_string(i + 1));
      EXPECT_EQ(state.items[i].caption, "c");  // only kind, value and text come back
    }
  }
  // With no stored items, four-item mode still shows four, and store_items grows the list to hold
  // them.
  edit_dialog_state empty;
  empty.edit_mode = edit_four_items;
  EXPECT_EQ(items_to_show(empty).size(), 4u);
  store_items(empty, std::vector<edit_item>(4, edit_item{1, 1, "a", "", "", 0, 0, false}));
  EXPECT_EQ(empty.items.size(), 4u);
}

TEST(EditItems, WorkingDirectoryDialog) {
  test::ScratchFolder folder;
  const std::string before = current_folder();
  edit_dialog_state state;
  std::string working = "/start";
  // Cancelled, or ended with no folder text: nothing changes.
  EXPECT_EQ(set_working_direcory(state, working,
                                 [](edit_dialog_state& s) {
                                   EXPECT_EQ(s.edit_mode, edit_folder);
                                   EXPECT_EQ(s.edit_caption,
                                             "Specify the current working directory");
                                   EXPECT_EQ(s.items[0].text, "/start");
                                   s.dialog_cancelled = -1;
                                 }),
            -1);
  EXPECT_EQ(
      set_working_direcory(state, working, [](edit_dialog_state& s) { s.items[0].text.clear(); }),
      -1);
  EXPECT_EQ(working, "/start");
  EXPECT_EQ(current_folder(), before);

  // A folder that exists returns 0, becomes the working text and is made the process's current
  // folder, which is compared with the canonical form of the chosen path.
  const std::string chosen = folder.path().string();
  EXPECT_EQ(
      set_working_direcory(state, working, [&](edit_dialog_state& s) { s.items[0].text = chosen; }),
      0);
  EXPECT_EQ(working, chosen);
  EXPECT_EQ(std::filesystem::path(current_folder()), std::filesystem::canonical(chosen));
  // Puts back the process's folder so that later tests run from the folder they started in.
  change_to_folder(before);
}

}  // namespace
}  // namespace ostrel::kestrel
