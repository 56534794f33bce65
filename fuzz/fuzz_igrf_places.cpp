// The IGRF dialog's stored places and date box: a stored value text read into a place and
// shown as the dialog shows it, and the date box read into a decimal year.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "kestrel/igrf/igrf_places.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace k = ostrel::kestrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto place = k::read_igrf_place({"fuzz", std::string(text)})) k::place_texts(*place);
  if (const auto year = k::igrf_decimal_year(text)) k::igrf_date_text(*year);
  return 0;
}
