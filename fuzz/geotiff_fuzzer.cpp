// Feeds arbitrary bytes to the GeoTIFF tag reader in both modes: it must end with the tags
// or a reason, never crash, read out of bounds or allocate beyond the file's size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kestrel/images/geotiff_reader.h"

namespace {

std::filesystem::path scratch(const char* name) {
  return std::filesystem::temp_directory_path() /
         ("ostrel_fuzz_" + std::to_string(::getpid()) + "_" + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path tiff = scratch("in.tif"), grid = scratch("out.grd");
  {
    std::ofstream out(tiff, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  using ostrel::images::GeoTiffMode, ostrel::images::read_geotiff_tags;
  const auto georeference = read_geotiff_tags(GeoTiffMode::georeference, tiff);
  const auto data_mode = read_geotiff_tags(GeoTiffMode::data, tiff, grid);
  // A refusal must say why.
  for (const auto* read : {&georeference, &data_mode})
    if (!read->ok() && read->failure().what()[0] == '\0') __builtin_trap();
  std::error_code ignored;
  std::filesystem::remove(grid, ignored);
  std::filesystem::remove(std::filesystem::path(tiff).replace_extension(".crd"), ignored);
  return 0;
}
