// The only files GDAL may reach when it reads a grid: plain local files, read only. GDAL's
// own file layer is replaced, for every name it opens (the grid, an ER Mapper data file, a
// VRT's sources, companion files), by a reader that opens without waiting (a pipe never
// blocks), takes regular files only (never a device, a pipe or a folder) and writes
// nothing; GDAL's network and virtual file systems (/vsicurl/, /vsizip/, /vsistdin/, ...)
// are replaced by one that opens nothing. A refusal is remembered, so that the grid reader
// can name it as the cause of GDAL's failure.
#pragma once

#include <string>

#include "numlib/gdal_library.h"

namespace ostrel::numlib {

// Puts the local reader in place of GDAL's file layer (once GDAL is loaded).
void install_local_files(const GdalLibrary& gdal);

// Why the local reader last refused a file on this thread ("'/tmp/f' is not a regular
// file", ...); empty when it has refused none since clear_local_file_refusal().
const std::string& local_file_refusal();
void clear_local_file_refusal();

}  // namespace ostrel::numlib
