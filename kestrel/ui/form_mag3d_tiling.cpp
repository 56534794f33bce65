// The tiling layout of the main window: the picture of the new mesh, its core or tiles
// over the backdrop, the status panels, the arrows, the tile skip and OK's continuation
// of Create Inversion in refinement mode.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/text_helpers.h"
#include "kestrel/images/backdrop_drawing.h"
#include "kestrel/images/qt/image_canvas.h"
#include "kestrel/mesh/mesh_construction.h"
#include "kestrel/mesh/tiling_arrows.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/pending_create.h"
#include "kestrel/ui/tiling_layout_picture.h"
#include "kestrel/ui/widget_helpers.h"

namespace ostrel::kestrel::ui {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Builds the tiling frame over the window: the picture, the grid of limit arrows, the tile frame,
// a Done button and a six-panel status bar. It then wires the mouse and button handlers. The frame
// starts hidden, and place_tiling_layout is what shows it.
void Form_mag3d::build_tiling_layout() {
  Frame_tiling_layout = named(new QFrame(this), "Frame_tiling_layout");
  Frame_tiling_layout->setFrameShape(QFrame::Panel);
  Frame_tiling_layout->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(Frame_tiling_layout);
  Picture_tiling_layout = new TilingLayoutPicture;
  layout->addWidget(Picture_tiling_layout, 1);

  auto* controls = new QHBoxLayout;
  Frame_cells = frame("Frame_cells", "Move the limits");
  auto* cells = new QGridLayout(Frame_cells);
  // Each row gives an UpDown_clip index, its caption and a grid cell. The caption goes in the cell
  // and the arrows in the next column, for example "Max Y" at row 1, columns 2 and 3.
  const struct {
    int index;
    const char* caption;
    int row, column;
  } arrows[] = {{0, "Min X", 0, 0}, {1, "Max X", 0, 2}, {10, "X", 0, 4},
                {2, "Min Y", 1, 0}, {3, "Max Y", 1, 2}, {11, "Y", 1, 4}};
  for (const auto& a : arrows) {
    cells->addWidget(label(a.caption), a.row, a.column);
    cells->addWidget(up_down(UpDown_clip[a.index], a.index), a.row, a.column + 1);
  }
  controls->addWidget(Frame_cells);
  Frame_do_tile = frame("Frame_do_tile", "Tiles");
  auto* tiles = new QHBoxLayout(Frame_do_tile);
  Check_do_tile = named(new QCheckBox("Do Tile"), "Check_do_tile");
  // The skip box stays hidden until a tile is pressed in tile mode.
  Check_do_tile->hide();
  Command_cancel_tile = named(new QPushButton("Cancel"), "Command_cancel_tile");
  Command_continue_tile = named(new QPushButton("OK"), "Command_continue_tile");
  tiles->addWidget(Check_do_tile);
  tiles->addWidget(Command_cancel_tile);
  tiles->addWidget(Command_continue_tile);
  // The tile frame is shown only by display_tiling_layout with a nonzero iact.
  Frame_do_tile->hide();
  controls->addWidget(Frame_do_tile);
  controls->addStretch(1);
  Command_done_tiling_layout = named(new QPushButton("Done"), "Command_done_tiling_layout");
  controls->addWidget(Command_done_tiling_layout);
  layout->addLayout(controls);

  StatusBar_coords = named(new QStatusBar, "StatusBar_coords");
  StatusBar_coords->setSizeGripEnabled(false);
  // Panel 5 holds the cell count. Panels 0 to 4 are cleared whenever the layout is shown anew.
  for (int i = 0; i < 6; ++i) {
    StatusBar_panels[i] = label("", array_name("StatusBar_coords_panel", i + 1));
    StatusBar_panels[i]->setMinimumWidth(110);
    StatusBar_coords->addPermanentWidget(StatusBar_panels[i], 1);
  }
  layout->addWidget(StatusBar_coords);
  Frame_tiling_layout->hide();

  Picture_tiling_layout->mouse_moved = [this](double x, double y) {
    guarded([this, x, y] { Picture_tiling_layout_MouseMove(x, y); });
  };
  // The press handler drops the coordinates; layout_select_tile works from layout_view instead.
  Picture_tiling_layout->mouse_pressed = [this](double, double) {
    guarded([this] { Picture_tiling_layout_MouseDown(); });
  };
  on(Command_view_tiling, &QPushButton::clicked, [this] { Command_view_tiling_Click(); });
  on(Command_done_tiling_layout, &QPushButton::clicked,
     [this] { Command_done_tiling_layout_Click(); });
  on(Command_continue_tile, &QPushButton::clicked, [this] { Command_continue_tile_Click(); });
  on(Command_cancel_tile, &QPushButton::clicked, [this] { Command_cancel_tile_Click(); });
  on(Check_do_tile, &QCheckBox::clicked, [this] { Check_do_tile_Click(); });
  // All twelve UpDown_clip pairs are connected, each capturing its own index.
  for (int i = 0; i < 12; ++i) {
    on(UpDown_clip[i].up, &QToolButton::clicked, [this, i] { UpDown_clip_UpClick(i); });
    on(UpDown_clip[i].down, &QToolButton::clicked, [this, i] { UpDown_clip_DownClick(i); });
  }
}

// The source is rebuilt on each call from the current mesh, tiling and settings. The range is
// ordered min x, max x, min y, max y.
tiling_layout_source Form_mag3d::layout_source() const {
  return {
      mesh_state_.mesh,
      mesh_state_.tiling,
      current_.refinement_mode == refinement_mode::refined,
      current_.tile_overlap,
      {current_.range_min[0], current_.range_max[0], current_.range_min[1], current_.range_max[1]},
      point_transformer.current()};
}

// The frame covers the client area below a visible menu bar. Activating the layout here settles
// the picture's size before display_tiling_layout reads it.
void Form_mag3d::place_tiling_layout() {
  const int top = menuBar()->isVisible() ? menuBar()->height() : 0;
  Frame_tiling_layout->setGeometry(0, top, width(), height() - top);
  Frame_tiling_layout->raise();
  Frame_tiling_layout->show();
  Frame_tiling_layout->layout()->activate();
}

// An iact of 0 draws the view chosen in the combo with the limit arrows. Any other value draws the
// total view in tile mode with the tile frame. Nothing is drawn when the mesh has no x or no y
// nodes.
void Form_mag3d::display_tiling_layout(int iact) {
  const bool refinement = current_.refinement_mode == refinement_mode::refined;
  int mode = view_total;
  if (iact != 0) {
    Frame_cells->hide();
    Frame_do_tile->show();
  } else {
    // A failed window check returns before the frame is shown or redrawn.
    if (check_window_definition() != 0) return;
    mode = layout_view_mode(Combo_view_limits->currentIndex(), refinement);
    Frame_do_tile->hide();
  }
  const tiling_layout_source source = layout_source();
  if (source.mesh.x_nodes.empty() || source.mesh.y_nodes.empty()) return;
  // This is tested before place_tiling_layout shows the frame, so it is true only for a layout
  // shown anew.
  if (Frame_tiling_layout->isHidden()) {
    // A layout shown anew starts without the pointer and the tile of the last one.
    for (int i = 0; i < 5; ++i) StatusBar_panels[i]->clear();
    layout_view.pointed_x = layout_view.pointed_y = 0;
    layout_view.selected_x = layout_view.selected_y = 0;
    Check_do_tile->hide();
  }
  place_tiling_layout();
  set_layout_window(source, mode, layout_view);
  const int width = Picture_tiling_layout->width(), height = Picture_tiling_layout->height();
  QImage backdrop;
  const std::string backdrop_file(trim_blanks(image_to_view));
  bool drawn = false;
  std::error_code error;
  // The error_code overload makes an unreadable path count as an absent file instead of throwing.
  if (!backdrop_file.empty() && std::filesystem::exists(backdrop_file, error)) {
    images::ImageCanvas canvas(width, height);
    images::BackdropRequest request;
    request.use_window = true;
    request.x1 = layout_view.west;
    request.x2 = layout_view.east;
    request.y1 = layout_view.south;
    request.y2 = layout_view.north;
    request.margin = layout_margin;
    images::BackdropMapping mapping;
    // The backdrop counts only when the call returns 0 with a positive scale. Its mapping then
    // sets the view's offsets, scale and west and north edges.
    if (images::display_background_image(backdrop_file, request, canvas, mapping,
                                         services_.prompt) == 0 &&
        mapping.scale > 0) {
      layout_view.left = mapping.x_offset;
      layout_view.top = mapping.y_offset;
      layout_view.scale = mapping.scale;
      layout_view.west = mapping.window_left;
      layout_view.north = mapping.window_top;
      backdrop = canvas.image();
      drawn = true;
    }
  }
  // Without a backdrop the window is fitted to the picture, and the drawing gets an empty image.
  if (!drawn) fit_layout_window(width, height, layout_view);
  StatusBar_panels[5]->setText(qtext(layout_cell_count_text(source.mesh.nx, source.mesh.ny)));
  Picture_tiling_layout->set_drawing(backdrop, layout_segments(source, layout_view, mode));
}

void Form_mag3d::Command_view_tiling_Click() {
  Frame_cells->show();
  const bool refinement = current_.refinement_mode == refinement_mode::refined;
  // Arrows 10 and 11 change the tile overlap in refinement mode and shift the x or y window
  // otherwise.
  UpDown_clip[10].up->parentWidget()->setToolTip(refinement ? "Increase/decrease the tile overlap"
                                                            : "Shift the min and max x location");
  UpDown_clip[11].up->parentWidget()->setToolTip(refinement ? "Increase/decrease the tile overlap"
                                                            : "Shift the min and max y location");
  display_tiling_layout(0);
  // Panels 2 and 3 are cleared after the redraw, so any text the drawing leaves there does not
  // remain.
  StatusBar_panels[2]->clear();
  StatusBar_panels[3]->clear();
}

void Form_mag3d::Command_done_tiling_layout_Click() {
  // "Done" on the tiles of a waiting Create gives the Create up, as Cancel does.
  if (pending_create_) return Command_cancel_tile_Click();
  Frame_tiling_layout->hide();
}

void Form_mag3d::Command_continue_tile_Click() {
  // A result of 0 marks OK, against -1 for Cancel.
  dialog_result = 0;
  Frame_tiling_layout->hide();
  Frame_do_tile->hide();
  // The tiles marked in the layout are skipped: the writer reads their flags as they stand.
  if (pending_create_) write_pending_create(std::move(pending_create_));
}

void Form_mag3d::Command_cancel_tile_Click() {
  // A result of -1 marks the layout as cancelled, against 0 for OK.
  dialog_result = -1;
  Frame_tiling_layout->hide();
  Frame_do_tile->hide();
  give_up_pending_create();
}

void Form_mag3d::give_up_pending_create() {
  // The definition saved into the folder stays, as it was saved before the tiles were shown.
  if (pending_create_ && pending_create_->prepared.files) pending_create_->prepared.files->keep();
  // Resetting destroys the pending create and, with it, the run_lock it holds.
  pending_create_.reset();
}

void Form_mag3d::Check_do_tile_Click() {
  // Tile indexes start at 1; 0 means no tile has been pressed since the layout was shown anew.
  if (layout_view.selected_x < 1 || layout_view.selected_y < 1) return;
  int32_t& flag = skip_flag(mesh_state_.tiling, layout_view.selected_x, layout_view.selected_y);
  const int32_t value = Check_do_tile->isChecked() ? 1 : 0;
  // An unchanged flag skips the redraw. A changed one redraws in tile mode, so the limit arrows
  // stay hidden.
  if (value == flag) return;
  flag = value;
  display_tiling_layout(1);
}

void Form_mag3d::show_layout_status(const layout_status& status) {
  // Panels with no value in the status keep their current text.
  for (int i = 0; i < 6; ++i)
    if (status.panels[i]) StatusBar_panels[i]->setText(qtext(*status.panels[i]));
}

void Form_mag3d::Picture_tiling_layout_MouseMove(double x, double y) {
  show_layout_status(layout_pointer_moved(layout_source(), layout_view, x, y));
}

void Form_mag3d::Picture_tiling_layout_MouseDown() {
  // Tiles can be selected only in tile mode, while the tile frame is shown.
  if (Frame_do_tile->isHidden()) return;
  const auto selected = layout_select_tile(layout_source(), layout_view);
  if (!selected) return;
  // The blocker keeps the programmatic caption and check changes from emitting the box's signals.
  const QSignalBlocker blocker(Check_do_tile);
  Check_do_tile->setText(
      qtext(skip_tile_caption(mesh_state_.tiling, (*selected)[0], (*selected)[1])));
  Check_do_tile->setChecked(skip_flag(mesh_state_.tiling, (*selected)[0], (*selected)[1]) == 1);
  Check_do_tile->show();
}

void Form_mag3d::UpDown_clip_UpClick(int Index) {
  // The mesh design is copied before the arrow acts on it.
  if (events_suppressed) return;
  auto mesh = design();
  UpDown_clip_Click(mesh, Index, true);
  // Only the indexes on this layout's grid (0 to 3, 10 and 11) redraw it; index 5, for example,
  // does not.
  if (Index <= 3 || Index >= 10) display_tiling_layout(0);
}

void Form_mag3d::UpDown_clip_DownClick(int Index) {
  if (events_suppressed) return;
  auto mesh = design();
  UpDown_clip_Click(mesh, Index, false);
  if (Index <= 3 || Index >= 10) display_tiling_layout(0);
  // The cell count is refreshed after every down click, even for arrows that do not redraw the
  // layout.
  StatusBar_panels[5]->setText(
      qtext(layout_cell_count_text(mesh_state_.mesh.nx, mesh_state_.mesh.ny)));
}

}  // namespace ostrel::kestrel::ui
