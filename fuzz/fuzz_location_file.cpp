// Column text files of observed data and topography, read in both passes with columns and
// a read step taken from the first bytes.
#include <cstdint>

#include "common/recording_prompt.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/datasources/location_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  namespace k = ostrel::kestrel;
  k::location_file_request request;
  request.file = ostrel::fuzz::input_file(data + 4, size - 4, "points.txt");
  request.first_line = data[0] % 4;
  request.step = 1 + data[1] % 3;
  request.columns.x = 1;
  request.columns.y = 2;
  request.columns.z = data[2] % 2 ? 3 : 0;
  request.columns.line = data[2] % 4 >= 2 ? 4 : 0;
  request.columns.value = 5 + data[3] % 4;
  request.extra_column = data[3] % 8 >= 4 ? 6 : 0;
  request.options.segment_length = data[2] >= 128 ? 25.0f : 0.0f;
  ostrel::RecordingPrompt prompt;
  k::location_file_points points;
  if (k::read_locations_file(request, k::count_and_size_pass, points, prompt) == 0 &&
      points.count > 0)
    k::read_locations_file(request, k::fill_pass, points, prompt);
  return 0;
}
