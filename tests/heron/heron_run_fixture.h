// Heron's window with its real run inside the test program, offscreen, over a cluster on
// this computer (see cluster_run_support.h).
#pragma once

#include <QApplication>
#include <QPushButton>
#include <memory>
#include <thread>

#include "common/recording_prompt.h"
#include "heron/ui/cluster_controller_form.h"
#include "heron/ui/pelorus_cluster_run.h"
#include "tests/heron/cluster_run_support.h"

namespace ostrel::test {

// A single QApplication serves the whole test program: it is built on the first call and never
// deleted. argc and argv are static because Qt requires them to outlive the application.
inline QApplication& application() {
  static int argc = 1;
  static char name[] = "heron_cluster_run_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

using namespace std::chrono_literals;

class HeronRun : public ::testing::Test {
 protected:
  // Makes sure the application exists before any widget is built.
  HeronRun() { application(); }

  // The make_run hook keeps a plain pointer to the run the form creates, so tests can call
  // run->tick() while the form owns the run. Job id 000003 matches the process log and job folder
  // names below, and a failing folder check ends the calling test.
  void make_form(const std::string& servers, bool use_rpc, const std::string& max_tasks = "10") {
    heron::ClusterControllerForm::Services services;
    services.prompt = &prompt;
    services.computer_name = "heronhost";
    services.mapper = heron::PathMapper(cluster.drives(), cluster.shares(), "heronhost");
    services.make_run = [this](heron::ClusterControllerForm& window) {
      auto made = std::make_unique<heron::PelorusClusterRun>(window);
      run = made.get();
      return made;
    };
    form = std::make_unique<heron::ClusterControllerForm>(std::move(services));
    auto boxes = form->boxes();
    boxes.server_list.set_text(servers);
    boxes.use_rpc.set_checked(use_rpc);
    boxes.max_tasks.set_text(max_tasks);
    boxes.job_id.set_text("000003");
    ASSERT_TRUE(form->set_inversion_folder(cluster.inversion()));
  }

  // A run counts as running while its Stop button is shown.
  bool running() const { return !form->Command_stop_cluster_run->isHidden(); }

  // Lets the window work until the run has ended or the time is up.
  bool wait_for_end(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Events keep being processed every 5 ms, and the function returns whether the run ended
    // before the limit.
    while (running() && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    return !running();
  }

  // Unlike wait_for_end, this processes events for the whole time, whatever the run does.
  void pump(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
  }

  std::vector<std::string> process_log() const {
    return file_lines(cluster.inversion() / "pelorus_job_000003_process.log");
  }

  std::filesystem::path job_folder() const {
    return cluster.drives() / "C/temp/inv_temp/Job_000003";
  }

  LocalCluster cluster;
  RecordingPrompt prompt;
  std::unique_ptr<heron::ClusterControllerForm> form;
  heron::PelorusClusterRun* run = nullptr;
};

}  // namespace ostrel::test
