#include "avocet/input_files.h"

#include <system_error>
#include <vector>

#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "common/script_text.h"
#include "conprog/file_names.h"
#include "fileio/run_files.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/observation_file_reader.h"

namespace ostrel::avocet {
namespace {

// Used as both texts of the stop, for an empty name as well as for a path that is not a regular
// file.
constexpr std::string_view kNoObservations = " the mag.obs file does not exist";
// The names go into the batch lines of every tile, which cannot quote them.
constexpr std::string_view kUnsafeNames =
    " the file names in magsen3d.inp cannot hold blanks, line ends or any of & | < > ^ % \"";

// A line number counted from 1, as copy_with counts, and the text that takes that line's place.
struct Replacement {
  int line;
  std::string text;
};

const char* sensitivity_input() { return "magsen3d.inp"; }
const char* inversion_input(const Setup& s) { return s.ISMAG ? "maginv3d.inp" : "gzinv3d.inp"; }

// Copies a file line by line, replacing the numbered lines; trailing blanks are dropped.
void copy_with(const std::filesystem::path& from, const std::filesystem::path& to,
               const std::vector<Replacement>& replacements) {
  fortio::InputText source(from);
  fortio::BufferLines lines(source.view());
  fortio::OutputFile out(to);
  std::string_view line;
  int number = 0;
  while (lines.next_line(line)) {
    ++number;
    // The search does not stop at a match, so when two replacements name the same line the last
    // one in the vector wins.
    const Replacement* found = nullptr;
    for (const auto& r : replacements)
      if (r.line == number) found = &r;
    out.line(found ? std::string_view(found->text) : conprog::trim_trailing_blanks(line));
  }
  out.close();
}

std::vector<Replacement> output_replacements(const Setup& s) {
  const int first = s.ISMAG ? 6 : 9;
  return {{first, "null"}, {first + 1, "null"}, {first + 2, s.ALPHAS}};
}

std::vector<Replacement> tile_replacements(const Setup& s) {
  const int first = s.ISMAG ? 6 : 9;
  // A tile names the inversion's model file only when REMREG is set; otherwise its model lines are
  // "null" as in the output copy.
  const std::string model = s.REMREG ? (s.ISMAG ? "maginv3d.mod" : "gzinv3d.mod") : "null";
  std::vector<Replacement> r = {{first, model}, {first + 1, model}, {first + 2, s.ALPHAS}};
  if (s.ISMAG) r.push_back({1, "0"});
  return r;
}

void write_inputs(const Setup& s, const std::filesystem::path& folder,
                  const std::vector<Replacement>& replacements) {
  // Gravity has no sensitivity input, so only the inversion input is copied; the magnetic
  // sensitivity input goes over with no replacement, only its trailing blanks dropped.
  if (s.ISMAG) copy_with(in_folder(s.UBCD, sensitivity_input()), folder / sensitivity_input(), {});
  copy_with(in_folder(s.UBCD, inversion_input(s)), folder / inversion_input(s), replacements);
}

}  // namespace

std::filesystem::path in_folder(const std::string& folder, const std::string& name) {
  return conprog::native_path(folder) / conprog::native_path(name);
}

InversionFiles read_inversion_names(const Setup& s, RunLog& log) {
  InversionFiles f;
  if (s.ISMAG) {
    fortio::InputText input(in_folder(s.UBCD, sensitivity_input()));
    fortio::BufferLines lines(input.view());
    fortio::ListReader reader(lines);
    // Mesh, observed data and topography names are the first three lines in that order; a missing
    // line leaves its name empty instead of the default.
    std::string* names[] = {&f.MESHF, &f.OMAGF, &f.OTOPOF};
    for (auto* name : names) {
      const auto line = reader.read_line();
      *name = line ? conprog::trim_trailing_blanks(*line) : std::string();
    }
    const auto observations = in_folder(s.UBCD, f.OMAGF);
    if (f.OMAGF.empty() ||
        !std::filesystem::is_regular_file(conprog::input_file_status(observations)))
      throw log.stop(kNoObservations, kNoObservations);
    const ubc::MagneticField field =
        ubc::ObservationFileReader(observations, observations.string()).read_field_line();
    f.AINCL = static_cast<float>(field.inclination);
    f.ADECL = static_cast<float>(field.declination);
    f.GEOMAG = static_cast<float>(field.intensity);
  }
  log.log(" Mesh file : " + f.MESHF);
  log.log(" Observed data file : " + f.OMAGF);
  log.log(" Topo file : " + f.OTOPOF);
  // Checked after the names are logged, so the log shows the name that stopped the run; gravity's
  // default names are checked too.
  for (const std::string* name : {&f.MESHF, &f.OMAGF, &f.OTOPOF})
    if (!is_batch_safe_text(*name)) throw log.stop(kUnsafeNames, kUnsafeNames);
  // Built by appending with a forward slash to the trimmed setup folder, not through in_folder.
  f.SUSF = conprog::trim_trailing_blanks(s.UBCD) + (s.ISMAG ? "/maginv3d.sus" : "/gzinv3d.den");
  log.log(" Model file : " + f.SUSF);
  return f;
}

void write_output_inputs(const Setup& s) {
  write_inputs(s, conprog::native_path(s.DATAD), output_replacements(s));
}

void write_tile_inputs(const Setup& s, const std::string& tile_folder) {
  const auto folder = conprog::native_path(s.DATAD) / tile_folder;
  RunFiles::make_folder(folder);  // one that cannot be made fails at its first file
  write_inputs(s, folder, tile_replacements(s));
}

}  // namespace ostrel::avocet
