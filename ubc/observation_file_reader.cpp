#include "ubc/observation_file_reader.h"

#include "common/text_helpers.h"
#include "failure/failure.h"

namespace ostrel::ubc {

namespace {

constexpr std::size_t longest_text_record = 256;  // a predicted line read as text is cut here
constexpr std::size_t column_record_length = 44;  // x, y, z in 10 columns, the value in 14

// Returns columns first..last (1-based) of a record, blank beyond its end.
std::string_view columns(std::string_view record, std::size_t first, std::size_t last) {
  if (record.size() < first) return {};
  return record.substr(first - 1, last - first + 1);
}

bool read_columns(std::string_view record,
                  std::initializer_list<std::pair<std::size_t, std::size_t>> fields,
                  std::span<double> values) {
  std::size_t k = 0;
  for (const auto& [first, last] : fields)
    if (!fortio::read_column(columns(record, first, last), values[k++])) return false;
  return true;
}

}  // namespace

ObservationFileReader::ObservationFileReader(const std::filesystem::path& path, std::string name,
                                             std::string role, HeaderForm form)
    : path_(path),
      name_(std::move(name)),
      role_(std::move(role)),
      form_(form),
      text_(path),
      lines_(text_.view()) {
  reader_.emplace(lines_);
}

void ObservationFileReader::fail(const std::string& why) const {
  const std::string file =
      role_.empty() ? "'" + name_ + "'" : "the " + role_ + " file '" + name_ + "'";
  throw Failure(
      "cannot read " + file + ", line " + std::to_string(reader_->line_number()) + ": " + why,
      path_, reader_->line_number());
}

std::string_view ObservationFileReader::header_line() {
  for (;;) {
    const auto line = reader_->read_line();
    if (!line) {
      if (form_ == HeaderForm::free_format) fail("the file ends in its header lines");
      fail("the file ends before its header and count lines");
    }
    if (form_ == HeaderForm::free_format) return *line;
    if (!line->empty() && line->front() == '!') continue;
    return line->substr(0, line->find('!'));
  }
}

MagneticField ObservationFileReader::read_field_line() {
  float inclination = 0, declination = 0, intensity = 0;
  try {
    if (form_ == HeaderForm::free_format) {
      reader_->read_values(inclination, declination, intensity);
    } else {
      fortio::BufferLines line(header_line());
      fortio::ListReader(line).read_values(inclination, declination, intensity);
    }
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  return {inclination, declination, intensity};
}

std::int32_t ObservationFileReader::read_anomaly_line(std::int32_t flag) {
  const std::string_view anomaly = header_line();
  float inclination = 0, declination = 0;
  try {
    fortio::BufferLines line(anomaly);
    fortio::ListReader(line).read_values(inclination, declination);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  try {  // the direction flag is optional: it counts only when it reads as an integer
    fortio::BufferLines line(anomaly);
    std::int32_t given = 0;
    fortio::ListReader(line).read_mixed(inclination, declination, given);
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
      fortio::ListReader(line).read_values(count);
    }
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
  return count;
}

void ObservationFileReader::rewind() {
  lines_ = fortio::BufferLines(text_.view());
  reader_.emplace(lines_);
}

void ObservationFileReader::read_values(std::span<float> values) {
  try {
    reader_->read(values);
  } catch (const fortio::ReadError& error) {
    fail(error.what());
  }
}

bool ObservationFileReader::read_observed(Datum& datum, bool with_directions) {
  float values[7];
  const std::size_t count = with_directions ? 7 : 5;
  try {
    reader_->read(std::span<float>(values, count));
  } catch (const fortio::ReadError&) {
    return false;
  }
  datum = {values[0], values[1], values[2], values[count - 2], values[count - 1]};
  return true;
}

bool ObservationFileReader::read_modelled(Datum& datum, bool with_directions) {
  double values[6];
  if (with_directions) {
    const auto record = reader_->read_line();
    if (!record ||
        !read_columns(*record, {{1, 10}, {11, 20}, {21, 30}, {31, 38}, {39, 46}, {47, 60}}, values))
      return false;
    datum = {float(values[0]), float(values[1]), float(values[2]), float(values[5]), 0.0f};
    return true;
  }
  const auto line = reader_->read_line();
  if (!line) fail("the file ends before all data are read");
  const std::string_view record = line->substr(0, longest_text_record);
  const std::size_t end = record.find_last_not_of(' ');
  const std::size_t length = end == std::string_view::npos ? 0 : end + 1;
  if (length == column_record_length) {
    if (!read_columns(record, {{1, 10}, {11, 20}, {21, 30}, {31, 44}}, values)) return false;
    datum = {float(values[0]), float(values[1]), float(values[2]), float(values[3]), 0.0f};
    return true;
  }
  fortio::BufferLines alone(record);
  try {
    fortio::ListReader(alone).read_values(datum.x, datum.y, datum.z, datum.value);
  } catch (const fortio::ReadError&) {
    return false;
  }
  datum.error = 0.0f;
  return true;
}

}  // namespace ostrel::ubc
