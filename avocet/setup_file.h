// Avocet's setup file: fifteen records read in order, each echoed to the run's log and
// checked. A failed check writes its text to the log and ends the run before anything is
// written to the output folder. Names are kept whole; only trailing blanks are dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::avocet {

class RunLog;

struct Setup {
  std::string UBCD;   // folder of the existing inversion
  std::string TOPOF;  // topography column file, empty when none
  std::int32_t NHEAD = 0, INDX = 0, INDY = 0, INDZ = 0;
  float TOPO_OFFSET = 0;
  std::string MAGF;  // observed data column file, empty when none
  std::int32_t NHEADM = 0, INDXM = 0, INDYM = 0, INDZM = 0, INDMM = 0;
  float ELEV_OFFSET = 0;
  float PCERR = 0, ERROFF = 0, BASE = 0;
  std::string DATAD;            // output folder
  std::string ALPHAS = "null";  // alpha line of the inversion inputs
  float ZBASE = 0, ZSTEP = 0, ZOR_SHIFT = 0;
  float XSTEP = 0, XOR_SHIFT = 0, XMINREF = 0, XMAXREF = 0;
  float YSTEP = 0, YOR_SHIFT = 0, YMINREF = 0, YMAXREF = 0;
  std::int32_t NXMAX = 0, NYMAX = 0;
  std::int32_t INVMETH = 1, INTMTH = 1;
  std::int32_t OVERLAP = 5;
  bool REMREG = false;
  // Derived.
  bool ISMAG = true;
  float MODNULL = -1.0f;
  float VERSION = 3.0f;
  bool UPDATE = false;
  std::int32_t NX_EXTRA = 1, NY_EXTRA = 1;

  bool has_topography() const { return !TOPOF.empty(); }
  bool has_data() const { return !MAGF.empty(); }
};

// Returns the number of fields of a line: runs of characters other than blank, comma
// and tab.
int COUNT_FIELDS(std::string_view line);

// Returns the log's path: the setup file's own name up to its first "." with ".log"
// after it, in the setup file's folder.
std::filesystem::path log_path(const std::filesystem::path& setup_file);

// Reads the records of `text` into `setup`, echoing each to the log. Throws Stop for a
// failed check and fortio::ReadError for a malformed record.
void read_setup(std::string_view text, Setup& setup, RunLog& log);

}  // namespace ostrel::avocet
