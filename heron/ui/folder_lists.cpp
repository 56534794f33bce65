/*
 * Supplies the window's drive and folder lists. The drive list is rebuilt from the path mapper's
 * drive letters on each refresh, with the root first, and each entry carries its folder as item
 * data. The folder list keeps one current folder and rebuilds all its rows from it: the indented
 * ancestors first, then its sorted subfolders one level deeper. Activating a row makes that row's
 * stored folder current, and a drop hands the first dropped folder to whoever set folder_dropped.
 * Both lists normalise folders through clean_folder, so their stored paths and comparisons agree.
 */
#include "heron/ui/folder_lists.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace ostrel::heron {

namespace {

namespace fs = std::filesystem;

// Each folder-list row stores its full path under this role; the shown text is only an indented
// name.
constexpr int kPathRole = Qt::UserRole;
constexpr const char* kRoot = "/";

QString qt_path(const fs::path& path) { return QString::fromStdString(path.string()); }

// Returns the folder's absolute form without "." and ".." steps and a trailing separator.
fs::path clean_folder(const fs::path& folder) {
  std::error_code error;
  // Both steps report through the error code instead of throwing.
  fs::path clean = fs::weakly_canonical(fs::absolute(folder, error), error);
  // A trailing separator leaves an empty last step, so "/a/b/" becomes "/a/b"; the root "/" has no
  // relative path and is kept as it is.
  if (clean.has_relative_path() && clean.filename().empty()) clean = clean.parent_path();
  return clean;
}

// Returns the first item of a dropped file list, when it is an existing folder.
std::optional<fs::path> dropped_folder(const QMimeData* data) {
  // Only the first URL counts; any later items of the drop are ignored.
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
  const QUrl first = data->urls().first();
  if (!first.isLocalFile()) return std::nullopt;
  const fs::path folder = first.toLocalFile().toStdString();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace

DriveList::DriveList(const PathMapper& mapper, QWidget* parent)
    : QComboBox(parent), mapper_(mapper) {
  refresh();
}

void DriveList::refresh() {
  // The blocker keeps the clearing and refilling from raising change signals.
  const QSignalBlocker blocker(this);
  clear();
  // The root sits at index 0 and is what show_drive_of falls back to.
  addItem(kRoot, QString(kRoot));
  for (const char letter : mapper_.mapped_drives()) {
    // A mapped drive 'D' is shown as "d:", with the folder the mapper gives for it as its data.
    addItem(QString("%1:").arg(QChar(letter).toLower()), qt_path(mapper_.drive_folder(letter)));
  }
}

fs::path DriveList::drive_folder() const { return currentData().toString().toStdString(); }

void DriveList::show_drive_of(const fs::path& folder) {
  const QSignalBlocker blocker(this);
  refresh();
  int chosen = 0;
  const std::string text = clean_folder(folder).string();
  // Starting at 1 leaves the root as the fallback, and a later matching drive replaces an earlier
  // one, so the last match in list order is chosen. The added "/" keeps "/mnt/d" from matching
  // "/mnt/data".
  for (int i = 1; i < count(); ++i) {
    const std::string root = clean_folder(itemData(i).toString().toStdString()).string();
    if (text == root || text.starts_with(root + "/")) chosen = i;
  }
  setCurrentIndex(chosen);
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setAcceptDrops(true);
  // Drops arrive at the scroll area's viewport, so it must accept them as well as the list.
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(false);
  // Activation, by double click or Enter, opens the folder stored in the row.
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    set_path(item->data(kPathRole).toString().toStdString());
  });
  std::error_code error;
  // current_path gives an empty path on error, which set_path refuses, leaving the list empty.
  set_path(fs::current_path(error));
}

bool FolderList::set_path(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return false;
  // Stored cleaned, so path() and the drive list's comparison see the same form.
  path_ = clean_folder(folder);
  fill();
  return true;
}

void FolderList::fill() {
  clear();
  std::vector<fs::path> ancestors;
  // Walks up until a path is its own parent, the root: "/a/b" gives "/a/b", "/a" and "/", then
  // reversed.
  for (fs::path step = path_;; step = step.parent_path()) {
    ancestors.push_back(step);
    if (step == step.parent_path()) break;
  }
  std::reverse(ancestors.begin(), ancestors.end());
  int depth = 0;
  for (const fs::path& step : ancestors) {
    // The root has no filename, so it is shown as "/".
    const QString name = step == step.root_path() ? QString(kRoot) : qt_path(step.filename());
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
    item->setData(kPathRole, qt_path(step));
    ++depth;
  }
  // Selects the current folder itself, which is the last ancestor row.
  setCurrentRow(count() - 1);
  std::vector<fs::path> children;
  std::error_code error;
  // Listing stops at the first error, so an unreadable folder simply shows no children.
  for (fs::directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    // Entries whose type cannot be read are left out.
    if (it->is_directory(type_error)) children.push_back(it->path());
  }
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    // depth now equals the number of ancestors, so children are indented one step deeper than the
    // current folder.
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + qt_path(child.filename()), this);
    item->setData(kPathRole, qt_path(child));
  }
}

void FolderList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FolderList::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void FolderList::dropEvent(QDropEvent* event) {
  const auto folder = dropped_folder(event->mimeData());
  // The drop is accepted even when it is no folder, so the drag ends without a refusal; only an
  // existing folder reaches the callback.
  event->acceptProposedAction();
  if (folder && folder_dropped) folder_dropped(*folder);
}

}  // namespace ostrel::heron
