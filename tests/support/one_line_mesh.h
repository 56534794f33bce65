// A mesh file as the readers read it that take each width list from one line alone: the
// counts, the origin, then the x, y and z widths on a line each ("n*w" stands for n widths
// w). A list wrapped onto a second line reads short here, as it does there.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace ostrel {

struct OneLineMesh {
  int counts[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0};
  std::vector<double> widths[3];
};

inline OneLineMesh read_one_line_an_axis(const std::string& text) {
  OneLineMesh mesh;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  std::istringstream(line) >> mesh.counts[0] >> mesh.counts[1] >> mesh.counts[2];
  std::getline(lines, line);
  std::istringstream(line) >> mesh.origin[0] >> mesh.origin[1] >> mesh.origin[2];
  for (auto& widths : mesh.widths) {
    std::getline(lines, line);
    std::istringstream entries(line);
    for (std::string entry; entries >> entry;) {
      const auto star = entry.find('*');
      const int run = star == std::string::npos ? 1 : std::stoi(entry.substr(0, star));
      widths.insert(widths.end(), run, std::stod(entry.substr(star + 1)));
    }
  }
  return mesh;
}

}  // namespace ostrel
