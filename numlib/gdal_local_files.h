// The only files GDAL may reach when it reads a grid: plain local files, read only. GDAL's
// own file layer is replaced, for every name it opens (the grid, an ER Mapper data file, a
// VRT's sources, companion files), by a reader that opens without waiting (a pipe never
// blocks), takes regular files only (never a device, a pipe or a folder) and writes
// nothing; GDAL's network and virtual file systems (/vsicurl/, /vsizip/, /vsistdin/, ...)
// are replaced by one that opens nothing. A refusal goes through GDAL's error handler as a
// warning numbered local_file_refused, so that the reader that asked can name it as the
// cause of GDAL's failure.
#pragma once

#include "numlib/gdal_library.h"

namespace ostrel::numlib {

// The error number of a refusal; its text names the file and why ("'/tmp/f' is not a
// regular file").
inline constexpr CPLErrorNum local_file_refused = 0x4f53;

// Puts the local reader in place of GDAL's file layer (once GDAL is loaded); `gdal` must
// live as long as the process.
void install_local_files(const GdalLibrary& gdal);

}  // namespace ostrel::numlib
