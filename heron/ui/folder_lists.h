// The drive list and the folder list of the window. The drive list offers this system's
// root ("/") and every drive letter that the path mapper finds a folder for; the folder
// list shows its current folder's ancestors and subfolders, opens a folder on a double
// click, and takes a folder dropped on it as a file list (only the first item counts).
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <filesystem>
#include <functional>

#include "heron/servers/path_mapper.h"

namespace ostrel::heron {

class DriveList : public QComboBox {
 public:
  DriveList(const PathMapper& mapper, QWidget* parent);
  // Fills the list anew from the mapped drives.
  void refresh();
  // Returns the root folder of the chosen drive.
  std::filesystem::path drive_folder() const;
  // Chooses the drive that the folder lies on, without raising a change.
  void show_drive_of(const std::filesystem::path& folder);

 private:
  const PathMapper& mapper_;
};

class FolderList : public QListWidget {
 public:
  explicit FolderList(QWidget* parent);
  // Returns the current folder (absolute, without a trailing separator but at the root).
  const std::filesystem::path& path() const { return path_; }
  // Makes an existing folder current; returns false and changes nothing otherwise.
  bool set_path(const std::filesystem::path& folder);
  // Called with the first item of a dropped file list when it is an existing folder.
  std::function<void(const std::filesystem::path&)> folder_dropped;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void fill();
  std::filesystem::path path_;
};

}  // namespace ostrel::heron
