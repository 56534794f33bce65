// A create command of the main window between its checks and its writing: what the
// writer needs, kept while the tiling layout of refinement mode waits for OK. It holds the
// run's lock until it is written or given up.
#pragma once

#include <memory>

#include "common/qt/qt_progress.h"
#include "kestrel/inversion/create_command.h"
#include "kestrel/ui/form_mag3d.h"
#include "kestrel/ui/run_lock.h"

namespace ostrel::kestrel::ui {

struct Form_mag3d::pending_create {
  explicit pending_create(Form_mag3d& form)
      : design(form.design()), command{design, form.existing_model, *form.progress_, {}, {}} {}
  mesh_design design;
  create_command command;
  prepared_create prepared;
  std::unique_ptr<run_lock> lock;
};

}  // namespace ostrel::kestrel::ui
