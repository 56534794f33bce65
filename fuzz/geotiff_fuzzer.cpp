// Feeds arbitrary bytes to the GeoTIFF tag reader in both modes: it must end with a
// status, never crash, read out of bounds or allocate beyond the file's size.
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
  ostrel::images::GeoTiffTags tags;
  const int georeference =
      ostrel::images::read_geotiff_tags(ostrel::images::GeoTiffMode::georeference, tiff, tags);
  const int data_mode =
      ostrel::images::read_geotiff_tags(ostrel::images::GeoTiffMode::data, tiff, tags, grid);
  if ((georeference != 0 && georeference != -1) || (data_mode != 0 && data_mode != -1))
    __builtin_trap();
  std::error_code ignored;
  std::filesystem::remove(grid, ignored);
  std::filesystem::remove(std::filesystem::path(tiff).replace_extension(".crd"), ignored);
  return 0;
}
