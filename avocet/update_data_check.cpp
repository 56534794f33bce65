/*
 * Decides whether an update may reuse the data, topography and model files a previous run left in
 * the data folder, without writing any. Each check rebuilds what this setup would write:
 * place_data for the data, MKTOPO into a scratch folder for the topography, and model_line for the
 * model values. It compares that with the refined mesh's kept file first, then with each tile's, i
 * over x and j over y, stopping at the first file that differs. A Difference carries the Setting
 * to blame and the place, and the check throws Stop pairing setting_text with that place.
 */
#include "avocet/update_data_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "avocet/data_output.h"
#include "avocet/input_files.h"
#include "avocet/mesh_refinement.h"
#include "avocet/observed_data.h"
#include "avocet/refined_output.h"
#include "avocet/run_log.h"
#include "avocet/setup_file.h"
#include "avocet/tile_layout.h"
#include "avocet/topography_grid.h"
#include "avocet/topography_output.h"
#include "common/number_format.h"
#include "conprog/file_names.h"
#include "failure/failure.h"
#include "fileio/run_files.h"
#include "ubc/observation_file_reader.h"

namespace ostrel::avocet {
namespace {

namespace fs = std::filesystem;

// What differs, from the strongest cause of the data down: a datum elsewhere or one more
// changes everything after it, a value its error. The topography comes apart.
enum class Setting {
  // The order is compared: file_difference keeps the difference with the smallest enumerator, so
  // unreadable outranks field, positions, elevations, values and errors in turn; the last three
  // settings come only from their own checks.
  unreadable,
  field,
  positions,
  elevations,
  values,
  errors,
  topography,
  topography_points,
  model
};

// One found difference: the setting chosen for the message and the text of where it was found.
struct Difference {
  Setting setting;
  std::string where;  // the file, its line and the numbers there and given
};

// The number with `decimals` decimals, as the data file writes it.
std::string fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // A number that does not fit the buffer in fixed form is written in general form instead.
  return end.ec == std::errc() ? std::string(text, end.ptr) : general_text(value);
}

// Whether a number the file holds with `decimals` decimals is `given`, written so.
bool holds(double written, double given, int decimals) {
  // Half a unit of the last written decimal plus a tiny slack: with 2 decimals a written 12.35
  // holds a given 12.346 (off by 0.004) but not 12.3449 (off by 0.0051).
  const double half = 0.5 * std::pow(10.0, -decimals);
  return std::fabs(written - given) <= half * (1.0 + 1e-9) + 1e-9 * std::fabs(given);
}

std::string data_count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " datum" : " data");
}

// The first way in which the datum on `line` differs from the one given, if it does.
std::optional<Difference> datum_difference(const std::string& name, long line,
                                           const ubc::Datum& there, const PlacedDatum& given,
                                           int decimals) {
  const std::string at = name + " line " + std::to_string(line) + " holds ";
  // Positions and elevations are compared to one decimal whatever the data; the checks run in enum
  // order, so each datum yields only its strongest difference.
  if (!holds(there.x, given.x, 1) || !holds(there.y, given.y, 1))
    return Difference{Setting::positions, at + "a datum at x " + fixed(there.x, 1) + ", y " +
                                              fixed(there.y, 1) + " where this setup gives x " +
                                              fixed(given.x, 1) + ", y " + fixed(given.y, 1)};
  if (!holds(there.z, given.z, 1))
    return Difference{Setting::elevations, at + "the elevation " + fixed(there.z, 1) +
                                               " where this setup gives " + fixed(given.z, 1)};
  if (!holds(there.value, given.value, decimals))
    return Difference{Setting::values, at + "the value " + fixed(there.value, decimals) +
                                           " where this setup gives " +
                                           fixed(given.value, decimals)};
  if (!holds(there.error, given.error, decimals))
    return Difference{Setting::errors, at + "the error " + fixed(there.error, decimals) +
                                           " where this setup gives " +
                                           fixed(given.error, decimals)};
  return std::nullopt;
}

bool same_field_value(double there, float given) {
  // A relative tolerance of 1e-6 with a floor of 1 in scale: an intensity of 55000 may be off by
  // 0.055, an inclination of 65 only by 1e-6.
  return std::fabs(there - given) <= 1e-6 * std::max(1.0, std::fabs(static_cast<double>(given)));
}

// Each value is narrowed to float so that both sides of the message print alike.
std::string field_text(double inclination, double declination, double intensity) {
  return general_text(static_cast<float>(inclination)) + " " +
         general_text(static_cast<float>(declination)) + " " +
         general_text(static_cast<float>(intensity));
}

// How the data file at `path` differs from the data given for its mesh: the strongest
// difference of the file, at its first line.
std::optional<Difference> file_difference(const Setup& s, const InversionFiles& f,
                                          const std::vector<PlacedDatum>& given,
                                          const fs::path& path) {
  const std::string name = path.string();
  std::error_code error;
  // symlink_status makes a link count as there even when its target is not.
  if (!fs::exists(fs::symlink_status(path, error))) {
    // No file and no data is a match; a file holding data where none is given is a difference of
    // positions.
    if (given.empty()) return std::nullopt;
    return Difference{Setting::positions,
                      name + " is not there, where this setup gives " + data_count(given.size())};
  }
  if (given.empty())
    return Difference{Setting::positions, name + " holds data where this setup gives none"};
  // Values and errors are compared at 2 decimals for magnetic data and 4 otherwise.
  const int decimals = s.ISMAG ? 2 : 4;
  try {
    ubc::ObservationFileReader reader(path, name);
    long line = 0;
    if (s.ISMAG) {
      const ubc::MagneticField field = reader.read_field_line();
      reader.read_anomaly_line(1);
      line = 2;
      // A field that differs is returned at once, before the count or any datum is read.
      if (!same_field_value(field.inclination, f.AINCL) ||
          !same_field_value(field.declination, f.ADECL) ||
          !same_field_value(field.intensity, f.GEOMAG))
        return Difference{Setting::field,
                          name + " line 1 holds the field " +
                              field_text(field.inclination, field.declination, field.intensity) +
                              " where the inversion gives " +
                              field_text(f.AINCL, f.ADECL, f.GEOMAG)};
    }
    const std::int32_t count = reader.read_count();
    ++line;
    // A different count is a difference of positions: it moves every datum after it.
    if (static_cast<std::size_t>(count) != given.size())
      return Difference{Setting::positions,
                        name + " holds " + data_count(static_cast<std::size_t>(count)) +
                            " where this setup gives " + data_count(given.size())};
    std::optional<Difference> strongest;
    for (const PlacedDatum& datum : given) {
      ++line;
      const Result<ubc::Datum> there = reader.read_observed(false);
      // A datum that cannot be read ends the comparison as unreadable, whatever was found before
      // it.
      if (!there) return Difference{Setting::unreadable, there.failure().what()};
      auto difference = datum_difference(name, line, *there, datum, decimals);
      if (difference && (!strongest || difference->setting < strongest->setting))
        strongest = std::move(difference);
    }
    return strongest;
  } catch (const Failure& unreadable) {
    // Failures in opening the file or reading its header lines are reported as unreadable.
    return Difference{Setting::unreadable, unreadable.what()};
  }
}

// Whether the topography files are there as this setup gives them: a topography added or
// taken away since the run it updates. (What the topography file holds is gridded anew
// only by a run without -update.)
std::optional<Difference> topography_difference(const Setup& s, const InversionFiles& f,
                                                const TileLayout& t) {
  // The refined mesh's topography file is checked first, then each tile's, all under the same
  // name.
  const fs::path folder = conprog::native_path(s.DATAD);
  const fs::path name = conprog::native_path(f.OTOPOF);
  std::vector<fs::path> files = {folder / name};
  for (int i = 1; i <= t.x.count; ++i)
    for (int j = 1; j <= t.y.count; ++j) files.push_back(folder / tile_folder_name(i, j) / name);
  for (const fs::path& file : files) {
    std::error_code error;
    const bool there = fs::exists(fs::symlink_status(file, error));
    // Presence must match has_topography either way; what the files hold is compared only by
    // check_topography_for_update.
    if (there == s.has_topography()) continue;
    return Difference{Setting::topography,
                      file.string() + (there ? " is there, where this setup gives no topography"
                                             : " is not there, where this setup gives one")};
  }
  return std::nullopt;
}

// The setting that gives what differs, as the setup file holds it.
std::string setting_text(const Setup& s, const InversionFiles& f, Setting setting) {
  // Each text names the setup records that feed the setting, so the message tells which inputs
  // differ.
  switch (setting) {
    case Setting::unreadable:
      return "the data files of the run it updates cannot be read";
    case Setting::field:
      return "the inducing field of the inversion's observation file " +
             in_folder(s.UBCD, f.OMAGF).string() + " differs from that of the run it updates";
    case Setting::positions:
      return (s.has_data()
                  ? "the data file and the lines and columns it is read from (setup records 4 "
                    "and 5: '" +
                        s.MAGF + "')"
                  : std::string("the data file (setup record 4 names none)")) +
             " differ from those of the run it updates";
    case Setting::elevations:
      return "the data elevations (setup record 5: elevation column " + std::to_string(s.INDZM) +
             ", elevation shift " + general_text(s.ELEV_OFFSET) +
             ") differ from those of the run it updates";
    case Setting::values:
      return "the data values (setup record 5: value column " + std::to_string(s.INDMM) +
             "; record 7: regional level " + general_text(s.BASE) +
             ") differ from those of the run it updates";
    case Setting::topography_points:
      return "the topography (setup record 2: '" + s.TOPOF + "'; record 3: elevation column " +
             std::to_string(s.INDZ) + ", topography shift " + general_text(s.TOPO_OFFSET) +
             ") differs from that of the run it updates";
    case Setting::topography:
      return (s.has_topography() ? "the topography (setup record 2: '" + s.TOPOF + "')"
                                 : std::string("the topography (setup record 2 names none)")) +
             " differs from that of the run it updates";
    case Setting::model:
      return "the refined model (setup record 13: interpolation method " +
             std::to_string(s.INTMTH) + "; the model '" + f.SUSF +
             "' it interpolates) differs from that of the run it updates";
    case Setting::errors:
      return "the data errors (setup record 6: percent error " + general_text(s.PCERR) +
             ", error floor " + general_text(s.ERROFF) +
             ") differ from those of the run it updates";
  }
  return {};
}

// The lines of a text file; none when it cannot be read.
std::vector<std::string> text_lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  // Binary mode with the trailing carriage return dropped lets either line ending compare equal; a
  // file that cannot be opened yields no lines.
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  // Only leading blanks are dropped, for the message; comparison uses the full lines.
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// How the topography file `kept` differs from `given`, written for the same mesh.
std::optional<Difference> topography_file_difference(const fs::path& kept, const fs::path& given) {
  const std::vector<std::string> there = text_lines_of(kept), here = text_lines_of(given);
  // Lines are compared as text up to the longer file's end; a line present on one side only is
  // reported as missing or extra at its 1-based number.
  for (std::size_t i = 0; i < std::max(there.size(), here.size()); ++i) {
    if (i < there.size() && i < here.size() && there[i] == here[i]) continue;
    const std::string at = kept.string() + " line " + std::to_string(i + 1);
    if (i >= there.size()) return Difference{Setting::topography_points, at + " is missing"};
    if (i >= here.size())
      return Difference{Setting::topography_points, at + " is more than this setup gives"};
    return Difference{Setting::topography_points, at + " holds '" + trimmed(there[i]) +
                                                      "' where this setup gives '" +
                                                      trimmed(here[i]) + "'"};
  }
  return std::nullopt;
}

// How the model file `kept` differs from `given`, one value a line as the refined model is
// written. Read as it goes: a refined model may hold tens of millions of values.
std::optional<Difference> model_file_difference(const fs::path& kept,
                                                const std::vector<float>& given) {
  std::error_code error;
  if (!fs::exists(kept, error))
    return Difference{Setting::model, kept.string() + " is not there, where this setup gives " +
                                          std::to_string(given.size()) + " values"};
  std::ifstream in(kept, std::ios::binary);
  std::string there;
  for (std::size_t n = 0;; ++n) {
    const bool read = static_cast<bool>(std::getline(in, there));
    if (!read && n == given.size()) return std::nullopt;
    const std::string at = kept.string() + " line " + std::to_string(n + 1);
    if (!read) return Difference{Setting::model, at + " is missing"};
    if (!there.empty() && there.back() == '\r') there.pop_back();
    if (n == given.size()) return Difference{Setting::model, at + " is more than this setup gives"};
    // Each value is formatted as the refined model writes it and compared as text, so equality is
    // to the written digits.
    const std::string here = model_line(given[n]);
    if (there != here)
      return Difference{Setting::model, at + " holds '" + trimmed(there) +
                                            "' where this setup gives '" + trimmed(here) + "'"};
  }
}

}  // namespace

void check_model_for_update(const Setup& s, const InversionFiles& f,
                            const std::vector<float>& SUSREF) {
  const std::optional<Difference> difference =
      model_file_difference(conprog::native_path(s.DATAD) / refined_model_name(s), SUSREF);
  if (!difference) return;
  throw Stop(" cannot update the tiles: " + setting_text(s, f, difference->setting) + ": " +
             difference->where + "; run without -update to write the refined model anew");
}

void check_topography_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                                 const TileLayout& t, const TopographyGrid& g) {
  // Without topography there is nothing to rebuild; stray topography files are caught by
  // topography_difference.
  if (!s.has_topography()) return;
  const fs::path folder = conprog::native_path(s.DATAD);
  const fs::path name = conprog::native_path(f.OTOPOF);
  // Each file as this setup writes it, beside none of the kept ones.
  const fs::path scratch = run_record::make_temporary_folder("avocet-topography-");
  std::optional<Difference> difference;
  try {
    // Each call writes the same scratch file anew; MKTOPO gets the data file only when it exists,
    // else an empty path.
    auto compare = [&](const Mesh3& mesh, const fs::path& data, const fs::path& kept) {
      const fs::path given = scratch / "topography";
      std::error_code error;
      MKTOPO(s, mesh, g, fs::exists(data, error) ? data : fs::path(), given);
      difference = topography_file_difference(kept, given);
    };
    // The refined mesh is rebuilt with the refined observation file, then each tile's mesh with
    // its own data file.
    compare(r.ref, folder / conprog::native_path(f.OMAGF), folder / name);
    for (int i = 1; i <= t.x.count && !difference; ++i)
      for (int j = 1; j <= t.y.count && !difference; ++j) {
        const fs::path tile = folder / tile_folder_name(i, j);
        compare(tile_mesh(s, r, t, i, j), tile / tile_data_name(s), tile / name);
      }
  } catch (...) {
    run_record::remove_temporary_folder(scratch);
    throw;
  }
  run_record::remove_temporary_folder(scratch);
  if (!difference) return;
  throw Stop(" cannot update the tiles: " + setting_text(s, f, difference->setting) + ": " +
             difference->where + "; run without -update to write the data files anew");
}

void check_data_for_update(const Setup& s, const InversionFiles& f, const Refinement& r,
                           const TileLayout& t, const ObservedData& data) {
  const fs::path folder = conprog::native_path(s.DATAD);
  // The refined observation file is compared first, then each tile's, and the topography files'
  // presence only once all data match.
  std::optional<Difference> difference =
      file_difference(s, f, place_data(s, r.ref, data, refined_data_window(r)),
                      folder / conprog::native_path(f.OMAGF));
  for (int i = 1; i <= t.x.count && !difference; ++i)
    for (int j = 1; j <= t.y.count && !difference; ++j) {
      const Mesh3 m = tile_mesh(s, r, t, i, j);
      difference = file_difference(s, f, place_data(s, m, data, tile_data_window(s, r, t, i, j, m)),
                                   folder / tile_folder_name(i, j) / tile_data_name(s));
    }
  if (!difference) difference = topography_difference(s, f, t);
  if (!difference) return;
  throw Stop(" cannot update the tiles: " + setting_text(s, f, difference->setting) + ": " +
             difference->where + "; run without -update to write the data files anew");
}

}  // namespace ostrel::avocet
