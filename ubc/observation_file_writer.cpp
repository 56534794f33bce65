#include "ubc/observation_file_writer.h"

#include <cstring>
#include <string>

#include "common/number_format.h"
#include "fortio/edit_fields.h"
#include "fortio/free_format.h"
#include "numtext/shown_decimals.h"

namespace ostrel::ubc {

namespace {

constexpr std::size_t kFieldWidth = 14;
constexpr int kDecimals = 4;
constexpr std::size_t kFastText = 24;                        // a usual number's text at most
constexpr std::size_t kFastField = kFieldWidth + kFastText;  // room the piece takes

// The refinement program's datum, (3f10.1,2f12.2): three coordinates, then the readings.
constexpr int kCoordinates = 3;
struct EditField {
  int width, decimals;
};
constexpr EditField kCoordinateField{10, 1}, kReadingField{12, 2};

std::string two_decimals(double value) { return format_number(value, "0.00"); }

}  // namespace

ObservationFileWriter::ObservationFileWriter(const std::filesystem::path& path,
                                             ObservationNumbers numbers)
    : file_(path), numbers_(numbers) {}

void ObservationFileWriter::field_lines(const MagneticField& field) {
  std::string& out = file_.buffer();
  if (numbers_ == ObservationNumbers::fixed_fields) {
    const std::string angles =
        two_decimals(field.inclination) + " " + two_decimals(field.declination);
    out += angles + " " + two_decimals(field.intensity) + "\r\n";
    out += angles + " 1\r\n";
    return;
  }
  const auto inclination = static_cast<float>(field.inclination);
  const auto declination = static_cast<float>(field.declination);
  out += fortio::FreeRecord()
             .number(inclination)
             .number(declination)
             .number(static_cast<float>(field.intensity))
             .str();
  out += '\n';
  out += fortio::FreeRecord().number(inclination).number(declination).number(1).str();
  out += '\n';
}

void ObservationFileWriter::count_line(long long count) {
  std::string& out = file_.buffer();
  out += ' ';
  out += integer_text(count);
  out += numbers_ == ObservationNumbers::fixed_fields ? "\r\n" : "\n";
}

void ObservationFileWriter::put_field(std::string_view text) {
  if (numbers_ == ObservationNumbers::edit_fields) {
    const EditField f = field_ < kCoordinates ? kCoordinateField : kReadingField;
    const auto pad = static_cast<int>(f.width) - static_cast<int>(text.size());
    fortio::put_blanks(file_.buffer(), pad > 0 ? pad : 0);
    fortio::put_text(file_.buffer(), text);
    ++field_;
    return;
  }
  const std::size_t pad = text.size() < kFieldWidth ? kFieldWidth - text.size() : 1;
  if (pad + text.size() > static_cast<std::size_t>(block_ + sizeof block_ - end_)) {
    flush_line();  // a long label goes straight on
    file_.buffer().append(pad, ' ');
    file_.buffer().append(text);
    return;
  }
  std::memset(end_, ' ', pad);
  std::memcpy(end_ + pad, text.data(), text.size());
  end_ += pad + text.size();
}

void ObservationFileWriter::number(double value) {
  if (numbers_ == ObservationNumbers::edit_fields) {
    const EditField f = field_ < kCoordinates ? kCoordinateField : kReadingField;
    fortio::put_fixed(file_.buffer(), value, f.width, f.decimals);
    ++field_;
    return;
  }
  char text[max_shown_decimals_text];
  const char* end = write_shown_decimals(text, value, kDecimals);
  const auto size = static_cast<std::size_t>(end - text);
  // A usual text is moved in one piece of fixed size, which the compiler makes a few moves
  // instead of a call.
  if (size <= kFastText &&
      block_ + sizeof block_ - end_ >= static_cast<std::ptrdiff_t>(kFastField)) {
    const std::size_t pad = size < kFieldWidth ? kFieldWidth - size : 1;
    std::memset(end_, ' ', kFieldWidth);
    std::memcpy(end_ + pad, text, kFastText);
    end_ += pad + size;
    return;
  }
  put_field(std::string_view(text, size));
}

void ObservationFileWriter::no_value() {
  put_field("*");
  number(0.0);
}

void ObservationFileWriter::text(std::string_view text) { put_field(text); }

void ObservationFileWriter::flush_line() {
  file_.buffer().append(block_, end_);
  end_ = block_;
}

void ObservationFileWriter::end_line() {
  if (numbers_ == ObservationNumbers::edit_fields) {
    file_.buffer().push_back('\n');
  } else {
    if (block_ + sizeof block_ - end_ < 2) flush_line();
    std::memcpy(end_, "\r\n", 2);
    end_ += 2;
    flush_line();
  }
  field_ = 0;
  file_.flush_if_full();
}

}  // namespace ostrel::ubc
