// The window's settings controls as the logic sees them: text boxes and one check box.
// The window passes its own controls; tests pass plain values.
#pragma once

#include <string>

#include "common/text_box.h"

namespace ostrel::heron {

class FlagBox {
 public:
  virtual ~FlagBox() = default;
  virtual bool checked() const = 0;
  virtual void set_checked(bool checked) = 0;
};

class FlagValue final : public FlagBox {
 public:
  explicit FlagValue(bool checked = false) : checked_(checked) {}
  bool checked() const override { return checked_; }
  void set_checked(bool checked) override { checked_ = checked; }

 private:
  bool checked_;
};

// The server list box's text holds its lines joined by CR LF.
struct SettingsBoxes {
  TextBox& max_tasks;
  TextBox& work_drive;
  TextBox& work_folder;
  TextBox& job_id;
  TextBox& network_share;
  TextBox& server_list;
  FlagBox& use_rpc;
};

// The settings boxes with their initial contents, for tests and headless callers.
struct SettingsValues {
  TextValue max_tasks{"100"};
  TextValue work_drive{"C"};
  TextValue work_folder{"\\temp\\inv_temp"};
  TextValue job_id{"000001"};
  TextValue network_share{""};
  TextValue server_list{""};
  FlagValue use_rpc{true};

  SettingsBoxes boxes() {
    return {max_tasks, work_drive, work_folder, job_id, network_share, server_list, use_rpc};
  }
};

}  // namespace ostrel::heron
