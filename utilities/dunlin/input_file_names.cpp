#include "dunlin/input_file_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "conprog/console.h"
#include "conprog/file_names.h"
#include "fortio/list_reader.h"

namespace ostrel::dunlin {
namespace {

// A file that the subset writes, by the record of the parameter file that names it.
struct SubsetFile {
  int record;
  std::string_view kind;  // "mesh", "model", "topography", "data"
  std::string_view name;  // empty: the record names none, and none is written
};

// What the inversion reads on a line that may name an input file.
struct Role {
  std::string_view what;            // "the initial model"; empty for a line naming no input
  const SubsetFile* file{nullptr};  // the file of the subset it must name
  bool model{false};                // "VALUE x" and numbers name no file either
};

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  fortio::BufferLines source(text);
  std::string_view line;
  while (source.next_line(line)) lines.push_back(trim_blanks(line));
  return lines;
}

// The parts of a line between blanks, tabs and commas.
std::vector<std::string_view> parts_of(std::string_view line) {
  constexpr std::string_view kSeparators = " \t,";
  std::vector<std::string_view> parts;
  for (std::size_t start = line.find_first_not_of(kSeparators); start != std::string_view::npos;
       start = line.find_first_not_of(kSeparators, start)) {
    const std::size_t end = line.find_first_of(kSeparators, start);
    parts.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end;
  }
  return parts;
}

bool names_no_file(std::string_view line, bool model) {
  if (line.empty() || equal_case_blind(line, "null")) return true;
  if (!model) return false;
  const auto parts = parts_of(line);
  if (parts.empty() || equal_case_blind(parts.front(), "VALUE")) return true;
  return std::ranges::all_of(parts, [](std::string_view part) { return is_numeric(part); });
}

class NameCheck {
 public:
  explicit NameCheck(const SubsetParameters& p)
      : output_folder_(p.output_folder),
        mesh_{2, "mesh", p.mesh},
        model_{3, "model", p.model},
        topography_{4, "topography", p.topography},
        data_{5, "data", p.data} {}

  // The sensitivity input names the mesh, the observations and the topography on its
  // first three lines; its depth weighting file is the weighting program's output.
  void sensitivity_input(std::string_view text) const {
    const auto lines = lines_of(text);
    const Role roles[] = {{"the mesh file", &mesh_},
                          {"the observation file", &data_},
                          {"the topography file", &topography_}};
    for (std::size_t i = 0; i < lines.size() && i < std::size(roles); ++i)
      check("magsen3d.inp", static_cast<int>(i) + 1, lines[i], roles[i]);
  }

  // The inversion input names the observations and then, after the sensitivity matrix
  // that the sensitivity program writes, the models. Its second line tells the layouts
  // apart: the mode after a restart line, or the trade-off pair of the layout without one.
  void inversion_input(std::string_view text) const {
    const auto lines = lines_of(text);
    const bool restart_first = lines.size() >= 2 && parts_of(lines[1]).size() == 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int line = static_cast<int>(i) + 1;
      check("maginv3d.inp", line, lines[i],
            restart_first ? restart_layout_role(line) : layout_without_restart_role(line));
    }
  }

 private:
  // Lines 1 to 3: restart, mode and trade-off; 5 the matrix; from 9 the alpha, weighting
  // and closing lines, of which only the weighting line names a file.
  Role restart_layout_role(int line) const {
    switch (line) {
      case 4:
        return {"the observation file", &data_};
      case 6:
        return model_role("the initial model");
      case 7:
        return model_role("the reference model");
      case 8:
        return model_role("the bounds model");
      default:
        return line >= 9 ? model_role("the weighting file") : Role{};
    }
  }

  // Lines 1 and 2: mode and trade-off; 4 the matrix; 10 the alpha line, 11 the smoothing.
  Role layout_without_restart_role(int line) const {
    switch (line) {
      case 3:
        return {"the observation file", &data_};
      case 5:
        return model_role("the initial model");
      case 6:
        return model_role("the reference model");
      case 7:
        return model_role("the model file");
      case 8:
        return model_role("the lower bound model");
      case 9:
        return model_role("the upper bound model");
      default:
        return line >= 12 ? model_role("the weighting file") : Role{};
    }
  }

  Role model_role(std::string_view what) const { return {what, &model_, true}; }

  void check(std::string_view input, int line, std::string_view name, const Role& role) const {
    if (role.file == nullptr || names_no_file(name, role.model)) return;
    const SubsetFile& file = *role.file;
    if (!file.name.empty() && written_as(name, file.name)) return;
    std::string message = " " + std::string(input) + " line " + integer_text(line) + " names " +
                          std::string(role.what) + " '" + std::string(name) +
                          "', which this subset does not write: record " +
                          integer_text(file.record) + " of the parameter file names ";
    if (file.name.empty())
      message += "no " + std::string(file.kind) + " file";
    else
      message += "the " + std::string(file.kind) + " file '" + std::string(file.name) + "'";
    throw conprog::Stop(message);
  }

  // True when the inversion, run in the output folder, finds under the name the file
  // that the subset writes under its own name.
  bool written_as(std::string_view name, std::string_view written) const {
    if (name == written) return true;
    const auto path = [&](std::string_view file) {
      return conprog::native_path(in_folder(output_folder_, std::string(file)));
    };
    return conprog::same_file(path(name), path(written));
  }

  std::string output_folder_;
  SubsetFile mesh_, model_, topography_, data_;
};

}  // namespace

void refuse_names_of_unwritten_files(const SubsetParameters& p, std::string_view sensitivity_input,
                                     std::string_view inversion_input) {
  const NameCheck check(p);
  check.sensitivity_input(sensitivity_input);
  check.inversion_input(inversion_input);
}

}  // namespace ostrel::dunlin
