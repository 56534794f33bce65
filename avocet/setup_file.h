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
  // Record 1.
  std::string UBCD;  // folder of the existing inversion
  // Records 2 and 3: the topography.
  std::string TOPOF;       // topography column file, empty when none
  std::int32_t NHEAD = 0;  // header lines to skip
  std::int32_t INDX = 0;   // column of x, from 1
  std::int32_t INDY = 0;   // column of y, from 1
  std::int32_t INDZ = 0;   // column of the elevation, from 1
  float TOPO_OFFSET = 0;   // added to every elevation
  // Records 4 to 7: the observed data.
  std::string MAGF;         // observed data column file, empty when none
  std::int32_t NHEADM = 0;  // header lines to skip
  std::int32_t INDXM = 0;   // column of x, from 1
  std::int32_t INDYM = 0;   // column of y, from 1
  std::int32_t INDZM = 0;   // column of the elevation, from 1
  std::int32_t INDMM = 0;   // column of the data value, from 1
  // Worked into the data in 64 bits, as the data are held.
  double ELEV_OFFSET = 0;  // added to every data elevation
  double PCERR = 0;        // error of each refined datum, percent of its value
  double ERROFF = 0;       // error floor added to that
  double BASE = 0;         // regional level removed from every data value
  // Records 8 and 9.
  std::string DATAD;            // output folder of the refined inversion
  std::string ALPHAS = "null";  // alpha line of the inversion inputs ("null": the defaults)
  // Records 10 to 12: positions and cell sizes in 64 bits, as the meshes carry them (a
  // limit at a northing of 8500206.25 is no 32-bit real).
  // Record 10: the refined z mesh.
  double ZBASE = 0;      // bottom elevation of the refined layers
  double ZSTEP = 0;      // refined z cell size
  double ZOR_SHIFT = 0;  // shift of the z origin
  // Record 11: the refined x mesh and the tiles along x.
  double XSTEP = 0;        // refined x cell size
  std::int32_t NXMAX = 0;  // largest tile, refined cells
  double XOR_SHIFT = 0;    // shift of the x origin
  double XMINREF = 0;      // west limit of the sub-region to refine (none unless below XMAXREF)
  double XMAXREF = 0;      // east limit of that sub-region
  // Record 12: the same along y.
  double YSTEP = 0;
  std::int32_t NYMAX = 0;
  double YOR_SHIFT = 0;
  double YMINREF = 0;
  double YMAXREF = 0;
  // Records 13 to 15.
  std::int32_t INVMETH = 1;  // 1 magnetic inversion, anything else gravity
  std::int32_t INTMTH = 1;   // model method: 0 section gridding, 1 linear, 3 inverse distance,
                             // any other nearest cell
  std::int32_t OVERLAP = 5;  // cells added at each side of a tile
  bool REMREG = false;       // the regional is removed per tile (also picks the tile rule)
  // Derived.
  bool ISMAG = true;          // INVMETH is 1
  float MODNULL = -1.0f;      // null value of a model cell: -1 magnetic, -1E32 gravity
  float VERSION = 3.0f;       // topography file version: 3 magnetic, 2 gravity
  bool UPDATE = false;        // the update switch of the command line
  std::int32_t NX_EXTRA = 1;  // fixed at 1 with the setup; no later stage reads them
  std::int32_t NY_EXTRA = 1;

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
