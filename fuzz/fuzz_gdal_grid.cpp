// Raster grids read through GDAL: the header, a window, the statistics and the whole grid.
// The input's first line is the grid's file name (its extension picks the format: "g.ers",
// "g.vrt", "N45E006.hgt", ...), the rest its bytes. Beside it lie files that a header or a
// VRT may name: "data.bin" (300 floats of 1.5), "short.bin" (4 bytes), a pipe "pipe" with
// no writer, and a folder "folder". No input may make the reader hang, crash or reach
// anything but plain local files.
#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "numlib/grid_reading.h"

using namespace ostrel::numlib;

namespace {

void make_companions(const std::filesystem::path& folder) {
  const std::vector<float> floats(300, 1.5f);
  const auto bytes = reinterpret_cast<const std::uint8_t*>(floats.data());
  ostrel::fuzz::input_file(bytes, floats.size() * sizeof(float), "data.bin");
  ostrel::fuzz::input_file(bytes, 4, "short.bin");
  ::mkfifo((folder / "pipe").c_str(), 0600);
  std::error_code ignored;
  std::filesystem::create_directory(folder / "folder", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string name(input.substr(0, end));
  if (name.empty() || name.size() > 64 || name.find_first_of("/\\") != std::string::npos ||
      name == "." || name == ".." || name == "data.bin" || name == "short.bin" || name == "pipe" ||
      name == "folder")
    return 0;
  const auto path = ostrel::fuzz::input_file(data + end + 1, size - end - 1, name.c_str());
  make_companions(path.parent_path());
  const std::string grid = path.string();
  const auto length = static_cast<std::int32_t>(grid.size());
  std::int32_t ints[grid_int_header_size] = {};
  double reals[grid_real_header_size] = {};
  char header[512];
  std::int32_t status = -1;
  GRDRDH(grid.data(), length, ints, reals, header, 512, status);
  if (status != 0) return 0;
  const std::string window = (path.parent_path() / "window.grd").string();
  try {
    write_grid_window(path, window, ints, reals, reals[0], reals[1], 1, reals[2], reals[3], 1);
  } catch (const std::exception&) {
  }
  double minimum, maximum, mean, deviation;
  GRDSTAT(grid.data(), length, ints, reals, minimum, maximum, mean, deviation, status);
  try {
    read_grid_data(path);
  } catch (const std::exception&) {
  }
  return 0;
}
