// "projection.csv" imported into a projection list and "datum.csv" read line by line, the
// first byte choosing which.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/recording_prompt.h"
#include "common/settings_store.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/coords/coordinate_system_server.h"
#include "kestrel/coords/datum_csv.h"
#include "kestrel/coords/projection_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  namespace k = ostrel::kestrel;
  // The text excludes the selector byte.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // An even first byte imports the text as projection.csv, and an odd one reads it as datum lines.
  if (data[0] % 2 == 0) {
    const auto path = ostrel::fuzz::input_file(data + 1, size - 1, "projection.csv");
    // The settings file lives in the same temporary folder as the input.
    const auto store = ostrel::SettingsStore::in_file(path.parent_path() / "settings.ini");
    ostrel::RecordingPrompt prompt;
    const k::coordinate_system_server server;
    const k::coordinate_services services{store, prompt, server, {}};
    k::projection_definition_list list;
    std::string message;
    k::import_projection_csv(services, path.string(), list, message);
    return 0;
  }
  // The first line is the header that chooses the column layout.
  const auto end_of_header = text.find('\n');
  const auto layout = k::datum_csv_layout_of(text.substr(0, end_of_header));
  // An input with no recognised layout, or with a header but no line ending, stops here.
  if (!layout || end_of_header == std::string_view::npos) return 0;
  std::string_view rest = text.substr(end_of_header + 1);
  for (int number = 2; !rest.empty(); ++number) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line with no line ending empties rest, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Lines that are not datum lines are skipped but still counted, so numbers match positions in
    // the file.
    if (!k::is_datum_line(line)) continue;
    // read_datum_line signals a refused line by throwing runtime_error; the loop goes on with the
    // next line.
    try {
      k::read_datum_line(line, *layout, number);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
