// The tiling layout of the main window offscreen: the mesh of the magnetic example drawn
// and read under the mouse, and in refinement mode a tile skipped before OK writes.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "kestrel/ui/tiling_layout_picture.h"
#include "window_fixture.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;
using kestrel::ui::Form_mag3d;

const fs::path examples = OSTREL_EXAMPLES_DIR;

std::string panel(const Form_mag3d& form, int number) {
  return form.StatusBar_panels[number - 1]->text().toStdString();
}

// The picture point of a map point.
std::array<double, 2> pixel(const Form_mag3d& form, double x, double y) {
  const auto& v = form.layout_view;
  return {(x - v.west) * v.scale + v.left, (v.north - y) * v.scale + v.top};
}

TEST(KestrelTilingLayout, DrawsTheMeshAndReadsThePointer) {
  ScratchFolder scratch;
  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  form.resize(1100, 800);
  form.show();
  fixture.dialogs.queue_choice((examples / "magnetic" / "ridge_mag.inp").string());
  form.menu_read_file[0]->trigger();
  fixture.prompt.clear();
  form.Command_view_tiling->click();
  ASSERT_TRUE(fixture.prompt.entries().empty()) << fixture.prompt.last_text();
  EXPECT_FALSE(form.Frame_tiling_layout->isHidden());
  EXPECT_FALSE(form.Frame_cells->isHidden());
  EXPECT_TRUE(form.Frame_do_tile->isHidden());
  EXPECT_GT(form.layout_view.scale, 0);
  // The window outline, the mesh and the core.
  EXPECT_EQ(form.Picture_tiling_layout->segments().size(), 12u);
  const std::string counts_text = panel(form, 6);
  const auto counts = split_text(counts_text, ',');
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_GT(*parse_integer(counts[0]), 24);  // the core's 24 cells and the padding

  const auto p = pixel(form, 500510, 7000260);
  form.Picture_tiling_layout_MouseMove(p[0], p[1]);
  EXPECT_EQ(panel(form, 1), "500510.0");
  EXPECT_EQ(panel(form, 2), "7000260.0");
  EXPECT_EQ(panel(form, 3), "");
  const std::string cell_text = panel(form, 5);
  const auto cell = split_text(cell_text, ',');
  ASSERT_EQ(cell.size(), 2u);

  // The arrows move the core's x limits by a cell and draw again.
  const double west = form.current_.range_min[0], east = form.current_.range_max[0];
  form.UpDown_clip[10].up->click();
  EXPECT_EQ(form.current_.range_min[0], west + 50);
  EXPECT_EQ(form.current_.range_max[0], east + 50);
  EXPECT_EQ(form.Text_min_val[0]->text().toStdString(), general_text(west + 50));
  form.UpDown_clip[0].down->click();
  EXPECT_EQ(form.current_.range_min[0], west);
  EXPECT_EQ(form.current_.cell_count[0], 25);
  form.Command_done_tiling_layout->click();
  EXPECT_TRUE(form.Frame_tiling_layout->isHidden());

  // Shown again, the layout starts without the pointer texts of the last showing.
  ASSERT_EQ(panel(form, 1), "500510.0");
  form.Command_view_tiling->click();
  EXPECT_EQ(panel(form, 1), "");
  EXPECT_EQ(panel(form, 2), "");
  EXPECT_EQ(panel(form, 5), "");
  EXPECT_NE(panel(form, 6), "");
}

TEST(KestrelTilingLayout, RefinementCreateShowsTheTilesAndOkWritesWithTheSkippedOnes) {
  ScratchFolder scratch;
  write_refinement_example(examples, scratch.path());

  window_fixture fixture(scratch.path());
  Form_mag3d& form = fixture.open();
  form.resize(1100, 800);
  form.show();
  fixture.dialogs.queue_choice((scratch / "existing.msh").string());
  form.menu_read_inversion_mesh->trigger();
  fixture.dialogs.queue_choice((scratch / "existing.sus").string());
  form.menu_read_inversion_model->trigger();
  fixture.dialogs.queue_choice((scratch / "refined.inp").string());
  form.menu_read_file[0]->trigger();
  ASSERT_EQ(form.current_.refinement_mode, kestrel::refinement_mode::refined);
  fs::create_directories(scratch / "out");
  form.set_dir1_path((scratch / "out").string());
  form.Text_directory_name->setText("tiles");
  fixture.prompt.clear();
  form.Command_create_inversion[0]->click();
  ASSERT_FALSE(form.Frame_tiling_layout->isHidden()) << fixture.prompt.last_text();
  EXPECT_FALSE(form.Frame_do_tile->isHidden());
  EXPECT_TRUE(form.Frame_cells->isHidden());
  EXPECT_TRUE(form.Check_do_tile->isHidden());

  // The tile under the mouse, chosen and skipped: a cross more; un-checked: gone again.
  const std::size_t drawn = form.Picture_tiling_layout->segments().size();
  const auto p = pixel(form, 500020, 7000020);
  form.Picture_tiling_layout_MouseMove(p[0], p[1]);
  ASSERT_NE(panel(form, 5).find(" T0101"), std::string::npos) << panel(form, 5);
  EXPECT_NE(panel(form, 6).find(" x "), std::string::npos);
  form.Picture_tiling_layout_MouseDown();
  EXPECT_FALSE(form.Check_do_tile->isHidden());
  EXPECT_EQ(form.Check_do_tile->text().toStdString(), "Skip Tile X01 Y01");
  EXPECT_FALSE(form.Check_do_tile->isChecked());
  form.Check_do_tile->click();
  EXPECT_EQ(form.Picture_tiling_layout->segments().size(), drawn + 2);
  form.Check_do_tile->click();
  EXPECT_EQ(form.Picture_tiling_layout->segments().size(), drawn);
  form.Check_do_tile->click();

  form.Command_continue_tile->click();
  EXPECT_TRUE(form.Frame_tiling_layout->isHidden());
  EXPECT_EQ(form.dialog_result, 0);
  // The create command built the tiles anew and kept the one skipped.
  const auto& flags = form.mesh_state().tiling.skip_flags;
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 1);
  EXPECT_FALSE(form.create_waiting_for_tiles());
  EXPECT_TRUE(fs::exists(scratch / "out" / "tiles" / "tiles.inp"));
  // The refined model and the tiles are written; the skipped tile is not run.
  const fs::path folder = scratch / "out" / "tiles";
  EXPECT_TRUE(fs::exists(folder / "tile0101" / "mesh")) << fixture.prompt.last_text();
  const std::string iter_all = read_file(folder / "iter_all.bat");
  EXPECT_NE(iter_all.find("rem call tile0101.bat\r\n"), std::string::npos) << iter_all;
  EXPECT_NE(iter_all.find("\r\ncall tile0"), std::string::npos) << iter_all;
}

}  // namespace
}  // namespace ostrel::test
