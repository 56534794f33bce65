// The scripts that run one tile's inversion in its folder (a Windows batch file with
// CR LF line ends and a shell twin with LF), and "iter_all" which runs every tile with
// more than 20 data. A tile script stops at its first failing step with a failure, and
// inserts only the model its own inversion wrote in that run; iter_all runs every tile,
// names those that failed and then ends with a failure.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fortio/text_files.h"

namespace ostrel::avocet {

struct Setup;
struct InversionFiles;
struct TileLayout;

// Tidies a command line: doubled blanks become one, and a number field ending in ".00"
// or ".0" loses that ending. Text that is not a number (a file name) is left as it is.
std::string CLEAN(std::string_view line);

// Writes the two scripts of every tile.
void write_tile_scripts(const Setup& s, const InversionFiles& f, const TileLayout& t);

// "iter_all.bat" and "iter_all.sh" in the output folder, written tile by tile.
class IterAll {
 public:
  explicit IterAll(const Setup& s);
  // Calls the tile when it has more than 20 data.
  void add_tile(const std::string& tile_folder, int data_count);
  void close();

 private:
  void bat(std::string_view line);

  std::unique_ptr<fortio::OutputFile> bat_, sh_;
};

}  // namespace ostrel::avocet
