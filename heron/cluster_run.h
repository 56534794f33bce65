// The cluster run behind the window's run buttons and its task timer: the set-up of a Test
// or a Start, the timer's tick and the clean-up at the end of a run. The window calls only
// this interface; until the run is built, UnavailableClusterRun stands in and says so.
#pragma once

#include "common/prompt.h"

namespace ostrel::heron {

class ClusterRun {
 public:
  virtual ~ClusterRun() = default;
  // Sets a run up: index 0 tests the cluster set-up, 1 starts the run.
  virtual void start_cluster_run(int index) = 0;
  // One tick of the task timer.
  virtual void tick() = 0;
  // Ends a run: closes the pipes and the process log, removes the job folders.
  virtual void cluster_cleanup() = 0;
};

class UnavailableClusterRun final : public ClusterRun {
 public:
  explicit UnavailableClusterRun(Prompt& prompt) : prompt_(prompt) {}
  // Shows "The cluster run is not available in this version of Heron".
  void start_cluster_run(int index) override;
  void tick() override {}
  void cluster_cleanup() override {}

 private:
  Prompt& prompt_;
};

}  // namespace ostrel::heron
