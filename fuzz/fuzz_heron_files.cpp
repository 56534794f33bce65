// Heron's files, the first byte choosing which: its settings file, the outside
// initialisation's log and the assembly file with each of its data lines decoded.
#include <cstdint>
#include <string>

#include "common/recording_prompt.h"
#include "fileio/input_file.h"
#include "fuzz/fuzz_input.h"
#include "heron/assembly_file.h"
#include "heron/cluster_settings_file.h"
#include "heron/init_log.h"
#include "heron/settings_boxes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  namespace h = ostrel::heron;
  const auto path = ostrel::fuzz::input_file(data + 1, size - 1, "heron_file");
  switch (data[0] % 3) {
    case 0: {
      h::SettingsValues values;
      ostrel::RecordingPrompt prompt;
      h::read_cluster_settings(path, values.boxes(), prompt);
      break;
    }
    case 1: {
      h::RunValues values;
      try {
        h::read_init_log(ostrel::read_lines(path), path.parent_path(), values);
      } catch (const ostrel::Failure&) {
        // A log the set-up refuses, with its reason.
      }
      break;
    }
    default: {
      const auto table = h::read_assembly_file(path);
      if (!table) break;
      for (const std::string& line : table->lines) {
        if (line.empty()) continue;
        h::DecodedAssemblyLine decoded;
        h::decode_cluster_assembly_line(line, 6, decoded);
      }
    }
  }
  return 0;
}
