// Georeference companions, the first byte choosing the kind by its name: a world file, a
// MapInfo table, an ENVI header, a .grf file or an .egb registration.
#include <cstdint>
#include <iterator>

#include "common/recording_prompt.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/images/georeference.h"
#include "kestrel/images/world_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* const names[] = {"image.tfw", "image.tab", "image.hdr", "image.grf", "image.egb"};
  const auto path = ostrel::fuzz::input_file(data + 1, size - 1, names[data[0] % std::size(names)]);
  ostrel::RecordingPrompt prompt;
  if (path.extension() == ".egb") {
    ostrel::images::EgbRegistration registration;
    ostrel::images::read_egb_georeference(path.string(), registration, prompt);
  } else {
    ostrel::images::read_world_file(path.string(), prompt);
  }
  return 0;
}
