/*
 * Reads the setup text record by record through a list reader over an in-memory buffer, fills a
 * Setup, echoes each value to the run log and checks it, throwing the Stop that the log builds
 * when a check fails. The records are taken strictly in order. The topography parameters are read
 * only when a topography file is named, and the data parameters, errors and regional level only
 * when a data file is named. Line records use LineRecord, which counts the fields on one line to
 * decide how many values to read. The overlap and regional-removal records fall back to defaults.
 * A last check refuses an error floor that the data files would show as 0.
 */
#include "avocet/setup_file.h"

#include <cmath>
#include <initializer_list>
#include <system_error>

#include "avocet/observed_data.h"
#include "avocet/position_field.h"
#include "avocet/run_log.h"
#include "common/checked_numbers.h"
#include "common/number_format.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"

namespace ostrel::avocet {
namespace {

using fortio::ListReader;
using fortio::ReadError;
using fortio::Record;

// Pairs the text written to the log with the text of the stop; kDataMissing is the one pair whose
// two texts differ.
struct Check {
  std::string_view log, message;
};

constexpr Check kNoUbcDirectory{" no ubc directory supplied", " no ubc directory supplied"};
constexpr Check kTopoMissing{" that topo file does not exist", " that topo file does not exist"};
constexpr Check kTopoDefinitions{" the topo definitions are not valid",
                                 " the topo definitions are not valid"};
constexpr Check kDataMissing{" the observed data file does not exist",
                             " that mag data file does not exist"};
constexpr Check kDataDefinitions{" the mag data definitions are not valid",
                                 " the mag data definitions are not valid"};
constexpr Check kNoOutputFolder{" no directory name was supplied",
                                " no directory name was supplied"};
constexpr Check kSameFolders{" the original and refined directories must be different",
                             " the original and refined directories must be different"};
constexpr Check kZCellSize{" the z cell size must be positive",
                           " the z cell size must be positive"};
constexpr Check kXCellSize{" the x cell size must be positive",
                           " the x cell size must be positive"};
constexpr Check kYCellSize{" the y cell size must be positive",
                           " the y cell size must be positive"};
constexpr Check kTileSize{" the maximum tile size must be larger than 16",
                          " the maximum tile size must be larger than 16"};
// Values that are not finite would pass the checks above as sizes, shifts and errors.
constexpr Check kErrorsNotFinite{" the percent error and error floor must be finite numbers",
                                 " the percent error and error floor must be finite numbers"};
constexpr Check kRegionalNotFinite{" the regional level must be a finite number",
                                   " the regional level must be a finite number"};
constexpr Check kZMeshNotFinite{" the z mesh values must be finite numbers",
                                " the z mesh values must be finite numbers"};
constexpr Check kXMeshNotFinite{" the x mesh values must be finite numbers",
                                " the x mesh values must be finite numbers"};
constexpr Check kYMeshNotFinite{" the y mesh values must be finite numbers",
                                " the y mesh values must be finite numbers"};

// Returns the Stop rather than throwing it, so every caller writes `throw failed(...)` and the log
// has already recorded the text.
Stop failed(RunLog& log, const Check& check) { return log.stop(check.log, check.message); }

// Whether every value is finite as a 32-bit real: the values that go into the data are
// held in 64 bits, but the data they make are read by the inversion programs in 32.
bool all_finite(std::initializer_list<double> values) {
  // Each value is judged after narrowing to float, so the test matches what a 32-bit reader of the
  // data would see, not the 64-bit value held here.
  for (const double value : values)
    if (!std::isfinite(static_cast<float>(value))) return false;
  return true;
}

// A column a data line can hold: 1 up to the most fields a line may have.
bool usable_column(std::int32_t column) { return column > 0 && column_within_line(column); }

// Only trailing blanks go; leading blanks stay part of a name or folder.
std::string trimmed(std::string_view text) { return conprog::trim_trailing_blanks(text); }

// The next line of the file as text; the end of the file is a read error.
std::string text_record(ListReader& reader) {
  const auto line = reader.read_line();
  // The reported line is the one after the last line read, which is the record the file lacks.
  if (!line)
    throw ReadError(ReadError::Kind::EndOfInput, reader.line_number() + 1,
                    "the setup file ends before all records are read");
  return trimmed(*line);
}

bool file_exists(const std::string& name) {
  // A folder given as a file name is not a regular file, so it fails this test like a missing
  // file.
  return std::filesystem::is_regular_file(conprog::input_file_status(conprog::native_path(name)));
}

// True when both names lead to one folder once each is resolved.
bool same_folder(const std::string& a, const std::string& b) {
  // Identical names count as one folder without touching the file system, even when they cannot be
  // resolved.
  if (a == b) return true;
  // One error code serves all four calls; any failure makes the names count as different, so the
  // folder check then refuses nothing.
  std::error_code error;
  // weakly_canonical resolves only the part of the path that exists, so an output folder not yet
  // created can still be compared.
  const auto pa = std::filesystem::weakly_canonical(
      std::filesystem::absolute(conprog::native_path(a), error), error);
  if (error) return false;
  const auto pb = std::filesystem::weakly_canonical(
      std::filesystem::absolute(conprog::native_path(b), error), error);
  if (error) return false;
  // Drops trailing slashes that lexical normalisation keeps, so "out/" and "out" compare equal; a
  // lone "/" is left as it is.
  auto strip = [](std::filesystem::path p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return strip(pa) == strip(pb);
}

// A line record: the values come from this one line alone. A value that cannot be read is
// reported on the line of the file, not on the first line of the record's own text.
class LineRecord {
 public:
  // Initialisation follows declaration order. text_ is read first, so line_ gets that line's
  // number, and lines_ and reader_ are then built over text_. Reordering these members would break
  // that.
  explicit LineRecord(ListReader& file)
      : text_(text_record(file)), line_(file.line_number()), lines_(text_), reader_(lines_) {
    fields_ = COUNT_FIELDS(text_);
  }
  int fields() const { return fields_; }
  template <class... Values>
  void read_values(Values&... values) {
    on_the_file_line([&] { reader_.read_values(values...); });
  }
  template <class... Values>
  void read_mixed(Values&... values) {
    on_the_file_line([&] { reader_.read_mixed(values...); });
  }

 private:
  template <class Read>
  void on_the_file_line(Read&& read) {
    try {
      read();
    } catch (const ReadError& error) {
      // The inner reader numbers lines within its one-line buffer, so the error keeps its kind and
      // text but takes the file line instead.
      throw ReadError(error.kind(), line_, error.what());
    }
  }

  std::string text_;
  long line_;
  fortio::BufferLines lines_;
  ListReader reader_;
  int fields_;
};

void read_z_record(ListReader& file, Setup& s, RunLog& log) {
  LineRecord record(file);
  // With three fields the z origin shift is read as well. Any other count reads only base and
  // step, leaving ZOR_SHIFT at its prior value; "-500 25" gives ZBASE -500 and ZSTEP 25.
  if (record.fields() == 3)
    record.read_values(s.ZBASE, s.ZSTEP, s.ZOR_SHIFT);
  else
    record.read_values(s.ZBASE, s.ZSTEP);
  log.log(Record()
              .a(" Inversion base, z cell size, zorigin shift : ")
              .f(s.ZBASE, 8, 1)
              .f(s.ZSTEP, 8, 1)
              .f(s.ZOR_SHIFT, 8, 1)
              .str());
  // Finiteness is tested first, so a NaN step reports the finiteness message. The step test is
  // written as !(step > 0) so that NaN fails it too.
  if (!all_finite({s.ZBASE, s.ZSTEP, s.ZOR_SHIFT})) throw failed(log, kZMeshNotFinite);
  if (!(s.ZSTEP > 0)) throw failed(log, kZCellSize);
}

// Binds references to the x or y fields of Setup, so one reader fills either axis record.
struct AxisValues {
  double& step;
  std::int32_t& max_tile;
  double &shift, &min_ref, &max_ref;
};

void read_axis_record(ListReader& file, const AxisValues& v, std::string_view label,
                      const Check& cell_size, const Check& not_finite, RunLog& log) {
  LineRecord record(file);
  // Five fields read the refine limits, and three read the shift. Any other count, four included,
  // reads only step and tile size, and unread fields keep their prior values.
  if (record.fields() == 5)
    record.read_mixed(v.step, v.max_tile, v.shift, v.min_ref, v.max_ref);
  else if (record.fields() == 3)
    record.read_mixed(v.step, v.max_tile, v.shift);
  else
    record.read_mixed(v.step, v.max_tile);
  // The shift and limits are positions: they keep the decimals they need (8500206.25).
  log.log(Record().a(label).f(v.step, 8, 1).i(v.max_tile, 6).str() + position_field(v.shift, 12) +
          position_field(v.min_ref, 12) + position_field(v.max_ref, 12));
  if (!all_finite({v.step, v.shift, v.min_ref, v.max_ref})) throw failed(log, not_finite);
  if (!(v.step > 0)) throw failed(log, cell_size);
  // A tile size of exactly 16 is refused.
  if (v.max_tile <= 16) throw failed(log, kTileSize);
}

void read_method_record(ListReader& file, Setup& s, RunLog& log) {
  LineRecord record(file);
  // Both are reset before reading, so a one-field line leaves INTMTH at 1.
  s.INVMETH = 1;
  s.INTMTH = 1;
  if (record.fields() == 2)
    record.read_values(s.INVMETH, s.INTMTH);
  else
    record.read_values(s.INVMETH);
  // Any INVMETH other than 1 (0, 2, -1) selects gravity, with its null value and topography
  // version.
  s.ISMAG = s.INVMETH == 1;
  s.MODNULL = s.ISMAG ? -1.0f : -1.0e32f;
  s.VERSION = s.ISMAG ? 3.0f : 2.0f;
  log.log(s.ISMAG ? " Inversion method : mag" : " Inversion method : gravity");
  // Values 2, 4 and above, and negatives all log nearest neighbour.
  switch (s.INTMTH) {
    case 0:
      log.log(" Interpolation method : minc");
      break;
    case 1:
      log.log(" Interpolation method : linear");
      break;
    case 3:
      log.log(" Interpolation method : inverse distance");
      break;
    default:
      log.log(" Interpolation method : nearest neighbour");
      break;
  }
}

// Records 14 and 15 fall back to their defaults at the end of the file or on a bad value.
bool read_optional(ListReader& file, std::int32_t& value) {
  // Reads straight from the file rather than through a LineRecord, and swallows any read error,
  // the end of input included.
  try {
    file.read_values(value);
    return true;
  } catch (const ReadError&) {
    return false;
  }
}

}  // namespace

// A run of separators counts as one gap, and leading separators add nothing: "  10,,20\t30 " has 3
// fields.
int COUNT_FIELDS(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  int count = 0;
  bool in_field = false;
  for (const char c : line) {
    const bool separator = c == ' ' || c == ',' || c == '\t';
    if (!separator && !in_field) ++count;
    in_field = !separator;
  }
  return count;
}

// "run.v2.txt" gives "run.log" beside it; a name without a dot gets ".log" appended.
std::filesystem::path log_path(const std::filesystem::path& setup_file) {
  std::string name = setup_file.filename().string();
  const auto dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return setup_file.parent_path() / (name + ".log");
}

void read_setup(std::string_view text, Setup& s, RunLog& log) {
  fortio::BufferLines lines(text);
  ListReader file(lines);

  s.UBCD = text_record(file);
  log.log(" Input directory : " + s.UBCD);
  if (s.UBCD.empty()) throw failed(log, kNoUbcDirectory);

  s.TOPOF = text_record(file);
  log.log(" Topo file : " + s.TOPOF);
  // Without a topography name no parameter record is read, so the next line is taken as the data
  // file name.
  if (s.has_topography()) {
    if (!file_exists(s.TOPOF)) throw failed(log, kTopoMissing);
    file.read_mixed(s.NHEAD, s.INDX, s.INDY, s.INDZ, s.TOPO_OFFSET);
    log.log(Record()
                .a(" Topo read parameters : ")
                .i(s.NHEAD, 6)
                .i(s.INDX, 6)
                .i(s.INDY, 6)
                .i(s.INDZ, 6)
                .f(s.TOPO_OFFSET, 12, 2)
                .str());
    // NHEAD may be 0; TOPO_OFFSET is already a float and is tested directly.
    if (!(usable_column(s.INDZ) && usable_column(s.INDY) && s.NHEAD >= 0 && usable_column(s.INDX) &&
          std::isfinite(s.TOPO_OFFSET)))
      throw failed(log, kTopoDefinitions);
  }

  s.MAGF = text_record(file);
  log.log(" Observed data file : " + s.MAGF);
  if (s.has_data()) {
    if (!file_exists(s.MAGF)) throw failed(log, kDataMissing);
    file.read_mixed(s.NHEADM, s.INDXM, s.INDYM, s.INDZM, s.INDMM, s.ELEV_OFFSET);
    log.log(Record()
                .a(" Mag read parameters : ")
                .i(s.NHEADM, 6)
                .i(s.INDXM, 6)
                .i(s.INDYM, 6)
                .i(s.INDZM, 6)
                .i(s.INDMM, 6)
                .f(s.ELEV_OFFSET, 12, 2)
                .str());
    if (!(usable_column(s.INDMM) && usable_column(s.INDZM) && usable_column(s.INDYM) &&
          s.NHEADM >= 0 && usable_column(s.INDXM) && all_finite({s.ELEV_OFFSET})))
      throw failed(log, kDataDefinitions);
    // PCERR and ERROFF are read only with a data file; otherwise they keep their values in s for
    // the floor check below.
    file.read_values(s.PCERR, s.ERROFF);
    log.log(
        Record().a(" Percent error and error floor : ").f(s.PCERR, 6, 1).f(s.ERROFF, 6, 1).str());
    if (!all_finite({s.PCERR, s.ERROFF})) throw failed(log, kErrorsNotFinite);
    file.read_values(s.BASE);
    log.log(Record().a(" Mag regional level : ").f(s.BASE, 9, 1).str());
    if (!all_finite({s.BASE})) throw failed(log, kRegionalNotFinite);
  }

  s.DATAD = text_record(file);
  log.log(" Output refine directory : " + s.DATAD);
  if (s.DATAD.empty()) throw failed(log, kNoOutputFolder);
  // The output folder is compared with the input folder only after both are resolved, so two
  // spellings of one folder are refused.
  if (same_folder(s.DATAD, s.UBCD)) throw failed(log, kSameFolders);

  s.ALPHAS = text_record(file);
  log.log(" Inversion alphas : " + s.ALPHAS);
  // The log shows the empty text, but the inversion inputs get "null".
  if (s.ALPHAS.empty()) s.ALPHAS = "null";

  read_z_record(file, s, log);
  read_axis_record(file, {s.XSTEP, s.NXMAX, s.XOR_SHIFT, s.XMINREF, s.XMAXREF},
                   " Inversion x cell size, max tile size, x origin shift, x refine limits: ",
                   kXCellSize, kXMeshNotFinite, log);
  read_axis_record(file, {s.YSTEP, s.NYMAX, s.YOR_SHIFT, s.YMINREF, s.YMAXREF},
                   " Inversion y cell size, max tile size, y origin shift, y refine limits: ",
                   kYCellSize, kYMeshNotFinite, log);
  read_method_record(file, s, log);

  s.OVERLAP = 5;
  std::int32_t overlap = 0;
  // A failed read keeps the default 5, and a negative overlap becomes 0: -3 gives 0.
  if (read_optional(file, overlap)) s.OVERLAP = overlap < 0 ? 0 : overlap;
  log.log(Record().a(" Tile overlap : ").i(s.OVERLAP, 6).str());

  std::int32_t remreg = 0;
  // Regional removal is on only for exactly 1; 2, 0 or a missing record leave it off.
  s.REMREG = read_optional(file, remreg) && remreg == 1;
  log.log(s.REMREG ? " Regional will be removed from each tile"
                   : " Regional removal will not be used");
  s.NX_EXTRA = 1;
  s.NY_EXTRA = 1;

  // Known once the method gives the data's number form. A floor of 0 beside a percent error
  // is a choice, not a loss: only a datum of value 0 then has no error, and it is passed over.
  const bool floor_chosen_zero = s.ERROFF == 0.0 && s.PCERR > 0.0;
  if (s.has_data() && !floor_chosen_zero &&
      ubc::written_as_zero(data_numbers(s), ubc::observation_error(0.0, s.PCERR, s.ERROFF))) {
    const std::string text = " the error floor " + general_text(s.ERROFF) +
                             " would be written as 0 in the data files: no datum may have an "
                             "error of 0";
    // The same text is written to the log and carried by the stop.
    throw log.stop(text, text);
  }
}

}  // namespace ostrel::avocet
