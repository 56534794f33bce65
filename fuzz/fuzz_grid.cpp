// Grid files: the header check and the transforms that read a whole grid.
#include <cstdint>
#include <exception>
#include <filesystem>

#include "fileio/byte_file.h"
#include "fuzz/fuzz_input.h"
#include "gridding/geosoft_grid.h"
#include "gridding/grid_flip_trim.h"
#include "gridding/grid_rotation.h"

using namespace ostrel::gridding;
using ostrel::ByteFile;
using ostrel::FileError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = ostrel::fuzz::input_file(data, size, "source.grd");
  const auto output = (path.parent_path() / "out.grd").string();
  try {
    ByteFile file(path, ByteFile::Mode::read);
    // The header is read first; a FileError from it also skips the rotation.
    const GridHeader header = read_grid_header(file);
    // The rotation runs only on grids of 4-byte elements with at least 2 rows and 2 columns.
    if (header.element_size == 4 && header.columns >= 2 && header.rows >= 2) {
      GeorotRequest request;
      request.infile = path;
      request.outfil = output;
      request.nci = header.columns;
      request.nri = header.rows;
      // A small 3 by 3 output keeps each rotation quick.
      request.nco = request.nro = 3;
      request.rotang = 30;
      // No pause between rows, so a rotation does not slow the fuzzer.
      request.row_pause_ms = 0;
      GEOROT(request);
    }
  } catch (const FileError&) {
  }
  // Each transform has its own try, so a FileError in one still lets the next run on the same
  // input. All of them write to out.grd.
  try {
    GEOFLIP(path, output);
  } catch (const FileError&) {
  }
  try {
    GEOTRIM(path, output);
  } catch (const FileError&) {
  }
  return 0;
}
