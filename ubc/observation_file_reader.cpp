/*
 * Reads an observation or predicted-data file through one fortio list reader over the file's text:
 * text_ holds the text, lines_ views it and reader_ reads from lines_. Header, count and datum
 * calls all share reader_'s position, so they must come in the file's order (header lines, count,
 * then data), and rewind() is the only way back to the start. Header and count failures throw;
 * datum failures are returned instead. Every message carries reader_'s current line number.
 */
#include "ubc/observation_file_reader.h"

#include <cmath>

#include "common/text_helpers.h"
#include "failure/failure.h"

namespace ostrel::ubc {

namespace {

// Both the 44-column length test and the free-format read in read_modelled see only the record cut
// to this length.
constexpr std::size_t longest_text_record = 256;  // a predicted line read as text is cut here
// 10 + 10 + 10 + 14 = 44, the same columns as the fields {1,10}, {11,20}, {21,30}, {31,44} below.
constexpr std::size_t column_record_length = 44;  // x, y, z in 10 columns, the value in 14
constexpr fortio::Reals kReals = fortio::Reals::finite_32;  // positions, values, errors, angles

// For example {31, 44} spans 14 columns.
struct Columns {
  std::size_t first, last;  // 1-based, inclusive
};

// Returns columns first..last of a record, blank beyond its end.
std::string_view columns(std::string_view record, Columns c) {
  // A record ending inside the columns gives only what it has: a 35-character record gives columns
  // 31-35, five characters.
  if (record.size() < c.first) return {};
  return record.substr(c.first - 1, c.last - c.first + 1);
}

// Returns the number of the columns, finite and within the range of a 32-bit real, or the
// reason there is none.
Result<double> column_value(std::string_view record, Columns c) {
  const std::string_view field = columns(record, c);
  const auto refused = [&](const char* why) {
    return Failure(fortio::quoted_token(trim_blanks(field)) + " in columns " +
                   std::to_string(c.first) + "-" + std::to_string(c.last) + why);
  };
  double value = 0;
  if (!fortio::read_column(field, value)) return refused(" is not a real number");
  if (!std::isfinite(value)) return refused(" is not a finite number");
  // The 32-bit check is a separate step because 1e39 is a finite double but is not finite once
  // cast to float.
  if (!std::isfinite(static_cast<float>(value))) return refused(" is too large for a 32-bit real");
  return value;
}

}  // namespace

// lines_ views the text that text_ holds, so text_ must be built first, which its declaration
// order ensures. reader_ reads lines_, so it is emplaced last.
ObservationFileReader::ObservationFileReader(const std::filesystem::path& path, std::string name,
                                             std::string role, HeaderForm form)
    : path_(path),
      name_(std::move(name)),
      role_(std::move(role)),
      form_(form),
      text_(path),
      lines_(text_.view()) {
  reader_.emplace(lines_, kReals);
}

Failure ObservationFileReader::failure(const std::string& why) const {
  // With a role this names "the observed data file 'mag.obs'"; without one, just "'mag.obs'".
  const std::string file =
      role_.empty() ? "'" + name_ + "'" : "the " + role_ + " file '" + name_ + "'";
  return Failure(
      "cannot read " + file + ", line " + std::to_string(reader_->line_number()) + ": " + why,
      path_, reader_->line_number());
}

std::string_view ObservationFileReader::header_line() {
  for (;;) {
    const auto line = reader_->read_line();
    if (!line) {
      if (form_ == HeaderForm::free_format) fail("the file ends in its header lines");
      // fail never returns, so this line is reached only in the comment-line form.
      fail("the file ends before its header and count lines");
    }
    if (form_ == HeaderForm::free_format) return *line;
    // Only a "!" in the first column skips a line. A later "!" cuts the line, so "90 0 50000 !
    // field" gives "90 0 50000 ".
    if (!line->empty() && line->front() == '!') continue;
    return line->substr(0, line->find('!'));
  }
}

MagneticField ObservationFileReader::read_field_line() {
  float inclination = 0, declination = 0, intensity = 0;
  try {
    // In free format the three values may span lines of the shared reader. With comment lines they
    // must all be on their own line, and anything after them is ignored.
    if (form_ == HeaderForm::free_format) {
      reader_->read_values(inclination, declination, intensity);
    } else {
      fortio::BufferLines line(header_line());
      fortio::ListReader(line, kReals).read_values(inclination, declination, intensity);
    }
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  return {inclination, declination, intensity};
}

std::int32_t ObservationFileReader::read_anomaly_line(std::int32_t flag) {
  // The line is fetched once and parsed twice. The first pass requires the two angles. The second
  // pass looks for an integer after them, and if it fails, `flag` stays as given: "90 0 1" returns
  // 1, while "90 0" returns the argument.
  const std::string_view anomaly = header_line();
  float inclination = 0, declination = 0;
  try {
    fortio::BufferLines line(anomaly);
    fortio::ListReader(line, kReals).read_values(inclination, declination);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  try {  // the direction flag is optional: it counts only when it reads as an integer
    fortio::BufferLines line(anomaly);
    std::int32_t given = 0;
    fortio::ListReader(line, kReals).read_mixed(inclination, declination, given);
    flag = given;
  } catch (const fortio::ReadError&) {
  }
  return flag;
}

std::string ObservationFileReader::read_header_text() {
  return std::string(trim_trailing_blanks(header_line()));
}

std::int32_t ObservationFileReader::read_count() {
  std::int32_t count = 0;
  try {
    if (form_ == HeaderForm::free_format) {
      reader_->read_values(count);
    } else {
      fortio::BufferLines line(header_line());
      fortio::ListReader(line, kReals).read_values(count);
    }
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  // A negative count is refused after parsing, so "-3" reads as a number but still ends the read.
  if (count < 0) fail("the count must be at least 0, not " + std::to_string(count));
  return count;
}

void ObservationFileReader::rewind() {
  // emplace destroys the old reader before building the new one over the rebuilt lines_, so the
  // line count starts over.
  lines_ = fortio::BufferLines(text_.view());
  reader_.emplace(lines_, kReals);
}

void ObservationFileReader::read_values(std::span<double> values) {
  try {
    reader_->read(values);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
}

Result<Datum> ObservationFileReader::read_observed(bool with_directions) {
  // Large enough for either layout. Without directions it holds x, y, z, value, error; with them,
  // x, y, z, inclination, declination, value, error. The last two are always the value and the
  // error (indices 5 and 6 for 7 values, 3 and 4 for 5). The angles are dropped.
  double values[7];
  const std::size_t count = with_directions ? 7 : 5;
  try {
    reader_->read(std::span<double>(values, count));
  } catch (const fortio::ReadError& error) {
    return failure(error.what());
  }
  return Datum{values[0], values[1], values[2], values[count - 2], values[count - 1]};
}

Result<Datum> ObservationFileReader::read_modelled(bool with_directions) {
  const auto line = reader_->read_line();
  if (!line) {
    // At the end of the file, only the form with directions returns the failure; without
    // directions it throws.
    if (with_directions) return failure("the file ends before all data are read");
    fail("the file ends before all data are read");
  }
  // Reads x, y, z, the value and, with directions, the two angles between them from columns.
  const auto from_columns = [&](std::span<const Columns> fields) -> Result<Datum> {
    double values[6];
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const Result<double> value = column_value(*line, fields[k]);
      if (!value) return failure(value.failure().what());
      values[k] = *value;
    }
    // The value is always the last field and the error is 0. With six fields the angles in fields
    // 3 and 4 are read and checked but dropped.
    return Datum{values[0], values[1], values[2], values[fields.size() - 1], 0.0};
  };
  if (with_directions) {
    // The angles take 8 columns each (31-38, 39-46), and the value takes 14 (47-60).
    constexpr Columns fields[] = {{1, 10}, {11, 20}, {21, 30}, {31, 38}, {39, 46}, {47, 60}};
    return from_columns(fields);
  }
  const std::string_view record = line->substr(0, longest_text_record);
  const std::size_t end = record.find_last_not_of(' ');
  // A record that is all blanks gives length 0, so it falls through to the free-format read.
  const std::size_t length = end == std::string_view::npos ? 0 : end + 1;
  if (length == column_record_length) {
    constexpr Columns fields[] = {{1, 10}, {11, 20}, {21, 30}, {31, 44}};
    return from_columns(fields);
  }
  // Any other length is read in free format from this record alone, taking the first four values
  // and ignoring the rest.
  fortio::BufferLines alone(record);
  Datum datum;
  try {
    fortio::ListReader(alone, kReals).read_values(datum.x, datum.y, datum.z, datum.value);
  } catch (const fortio::ReadError& error) {
    return failure(error.what());
  }
  return datum;
}

}  // namespace ostrel::ubc
