// Heron's files, the first byte choosing which: its settings file, the outside
// initialisation's log (also read as a task's log), the assembly file with each of its
// data lines decoded, a list of kept tasks and the run record (with the message a run
// refused the folder shows from it).
#include <cstdint>
#include <string>

#include "common/recording_prompt.h"
#include "fuzz/fuzz_input.h"
#include "heron/records/assembly_file.h"
#include "heron/records/cluster_settings_file.h"
#include "heron/records/init_log.h"
#include "heron/records/kept_tasks.h"
#include "heron/records/outside_logs.h"
#include "heron/records/run_record.h"
#include "heron/setup/settings_boxes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  namespace h = ostrel::heron;
  const char* name = data[0] % 5 == 3 ? "Pelorus_job_000007_finished.lst" : "heron_file";
  const auto path = ostrel::fuzz::input_file(data + 1, size - 1, name);
  switch (data[0] % 5) {
    case 0: {
      h::SettingsValues values;
      ostrel::RecordingPrompt prompt;
      h::read_cluster_settings(path, values.boxes(), prompt);
      break;
    }
    case 1: {
      h::RunValues values;
      try {
        h::read_init_log(h::read_init_log_lines(path), path.parent_path(), values);
      } catch (const ostrel::Failure&) {
        // A log the set-up refuses, with its reason.
      }
      (void)h::read_task_clock(path);  // read as a task's log too
      break;
    }
    case 2: {
      // Each data line is decoded as it is read.
      (void)h::read_assembly_file(path, 100, 6);
      break;
    }
    case 3: {
      const auto kept = h::read_kept_tasks(path, 100);
      if (kept) (void)h::kept_tasks_name(kept->job_text);
      break;
    }
    default: {
      const auto record = h::read_run_record(path);
      const auto runs = [](long long id) { return id % 2 == 0; };
      (void)h::folder_held_message(record ? std::optional(*record) : std::nullopt, {}, "heronhost",
                                   runs);
    }
  }
  return 0;
}
