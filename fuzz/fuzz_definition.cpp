// Definition files, read for each group.
#include <cstdint>

#include "common/recording_prompt.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/definition/definition_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The selector byte is not written into the definition file.
  const auto path = ostrel::fuzz::input_file(data + 1, size - 1, "definition.inp");
  ostrel::kestrel::inversion_definition loaded;
  ostrel::RecordingPrompt prompt;
  // The first byte picks the group to read, from 0 to 3.
  ostrel::kestrel::read_inversion_parameter_file(path, data[0] % 4, loaded, prompt);
  return 0;
}
