// The run's view over Heron's window: each field is its box or display, the slot rows are
// the statistics grid, and each phase shows its buttons and sets the task timer.
#pragma once

#include <array>
#include <functional>

#include "heron/run/view.h"

namespace ostrel::heron {

class ClusterControllerForm;

class FormRunView final : public RunView {
 public:
  // `end_program` ends the program of a batch run with its status.
  FormRunView(ClusterControllerForm& form, std::function<void(int)> end_program);

  void show_field(RunField field, std::string_view text) override;
  void set_lamp(int index, bool running) override;
  void set_progress(int value, int maximum) override;
  void set_run_log(std::string_view text) override;
  void append_run_log(std::string_view text) override;
  void set_slot_rows(const std::vector<std::string>& labels) override;
  void set_slot_cell(int slot, int column, std::string_view text) override;
  void set_slot_enabled(int slot, bool enabled) override;
  void show_phase(RunPhase phase, int tick_interval_ms) override;
  void add_message(std::string_view text) override;
  void close_window() override;
  void end_program(int status) override;

 private:
  ClusterControllerForm& form_;
  std::function<void(int)> end_program_;
  std::array<bool, 5> lamps_{};  // the lamps as the run last set them
  bool lamps_due_ = false;       // their showing is posted to the window's events
};

}  // namespace ostrel::heron
