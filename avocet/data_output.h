// Observed data placed on a mesh window (MKDATA): at most one datum per mesh column, the
// one nearest the column's centre, written as an observation file with its errors.
// The column file is read once and its lines kept for every mesh that takes data.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::avocet {

class RunLog;
struct Setup;
struct Mesh3;
struct InversionFiles;

struct ObservedData {
  struct Line {
    bool readable = true;
    int lines_before = 0;                  // lines read before this one, for the error message
    float x = 0, y = 0, z = 0, value = 0;  // as read
  };
  std::vector<Line> lines;
};

// Reads the observed data column file of setup record 4 (none when it is blank).
ObservedData read_observed_data(const Setup& setup);

// Places the data on the columns of `mesh` within nodes IXMIN..IXMAX and IYMIN..IYMAX,
// reports the count and writes `output` when it is not 0. Returns the count written.
int MKDATA(const Setup& s, const InversionFiles& f, const Mesh3& mesh, const ObservedData& data,
           int IXMIN, int IXMAX, int IYMIN, int IYMAX, const std::filesystem::path& output,
           RunLog& log);

}  // namespace ostrel::avocet
