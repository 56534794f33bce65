/*
 * Writes observation file lines in one of five number forms. Header lines go straight into the
 * output buffer. Datum fields go to that buffer in free_format and the edit-field forms, but in
 * fixed_fields they are built in block_ up to end_ and handed over by flush_line(). field_ counts
 * the fields of the current line, so the edit-field forms can tell the three coordinates from the
 * readings. end_line() resets field_ and lets the output flush when it is full. In fixed_fields a
 * datum line must be ended before any header call, or its fields would land after that header
 * text.
 */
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
// The fast path blanks kFieldWidth bytes and copies kFastText bytes after a pad of at most 14, so
// it needs up to 38 bytes of room even for a short text.
constexpr std::size_t kFastField = kFieldWidth + kFastText;  // room the piece takes

// The edit fields of a datum: three coordinates, then the readings.
constexpr int kCoordinates = 3;
struct EditField {
  int width, decimals;
};
struct EditFields {
  EditField coordinate, reading;
  // Readings rounded as the setup program rounds them, never cut to asterisks.
  bool readings_shown = false;
};
constexpr EditFields kRefinementFields{{10, 1}, {12, 2}};             // (3f10.1,2f12.2)
constexpr EditFields kGravityFields{{10, 1}, {12, kDecimals}, true};  // (3f10.1,2f12.4)
constexpr EditFields kTwelveColumnFields{{12, 1}, {12, 2}};           // (3f12.1,2f12.2)
constexpr int kTwelveColumnCount = 8;                                 // (i8)

// Returns the edit fields of the form, or nothing for a form without them.
const EditFields* edit_fields_of(ObservationNumbers numbers) {
  // fixed_fields and free_format have no edit fields and get nullptr.
  if (numbers == ObservationNumbers::edit_fields) return &kRefinementFields;
  if (numbers == ObservationNumbers::gravity_edit_fields) return &kGravityFields;
  if (numbers == ObservationNumbers::twelve_column_fields) return &kTwelveColumnFields;
  return nullptr;
}

// Returns the text of a reading in the form (a fixed field with the blanks before it).
std::string reading_text(ObservationNumbers numbers, double value) {
  // There are three cases: free format gives the general text; an edit form without shown readings
  // gives a fixed field; fixed_fields and gravity give a four-decimal text with no padding.
  std::string text;
  const EditFields* fields = edit_fields_of(numbers);
  if (numbers == ObservationNumbers::free_format) {
    fortio::put_general(text, value);
  } else if (fields && !fields->readings_shown) {
    fortio::put_fixed(text, value, fields->reading.width, fields->reading.decimals);
  } else {
    char shown[max_shown_decimals_text];
    text.assign(shown, write_shown_decimals(shown, value, kDecimals));
  }
  return text;
}

std::string two_decimals(double value) { return format_number(value, "0.00"); }

}  // namespace

bool written_as_zero(ObservationNumbers numbers, double error) {
  // True only when the text has a digit and every digit is 0, such as "0.00". An asterisk-filled
  // field has no digit at all, and "1.0E-05" has a 1, so both give false.
  const std::string text = reading_text(numbers, error);
  return text.find_first_of("0123456789") != std::string::npos &&
         text.find_first_of("123456789") == std::string::npos;
}

ObservationFileWriter::ObservationFileWriter(const std::filesystem::path& path,
                                             ObservationNumbers numbers)
    : file_(path), numbers_(numbers) {}

void ObservationFileWriter::field_lines(const MagneticField& field) {
  std::string& out = file_.buffer();
  // The setup program's form writes both lines with two decimals and CR LF, repeating the
  // inclination and declination on the anomaly line with flag 1. Every other form writes them as
  // 32-bit free records ended by LF.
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
  if (numbers_ == ObservationNumbers::twelve_column_fields) {
    // Right-justified in 8 columns, as (i8). Every other form writes a blank, then the digits.
    fortio::put_integer(out, count, kTwelveColumnCount);
  } else {
    out += ' ';
    out += integer_text(count);
  }
  out += line_end();
}

void ObservationFileWriter::copied_line(std::string_view text) {
  file_.buffer() += text;
  // The line end is this writer's own (CR LF only in fixed_fields), whatever the copied file used.
  file_.buffer() += line_end();
  file_.flush_if_full();
}

void ObservationFileWriter::put_field(std::string_view text) {
  // Free format separates fields with one blank. The edit forms right-justify to the field's
  // width, adding no blank when the text fills or overruns it, and count the field.
  if (numbers_ == ObservationNumbers::free_format) {
    file_.buffer() += ' ';
    file_.buffer() += text;
    return;
  }
  if (const EditFields* fields = edit_fields_of(numbers_)) {
    const EditField f = field_ < kCoordinates ? fields->coordinate : fields->reading;
    const auto pad = static_cast<int>(f.width) - static_cast<int>(text.size());
    fortio::put_blanks(file_.buffer(), pad > 0 ? pad : 0);
    fortio::put_text(file_.buffer(), text);
    ++field_;
    return;
  }
  // For fixed_fields the pad is to 14 columns, or a single blank for a longer text: "L100" gets 10
  // blanks.
  const std::size_t pad = text.size() < kFieldWidth ? kFieldWidth - text.size() : 1;
  // When block_ cannot hold the field, the line so far is flushed first, so the field still
  // follows it in order.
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
  if (numbers_ == ObservationNumbers::free_format) {
    file_.buffer() += ' ';
    fortio::put_general(file_.buffer(), value);
    return;
  }
  if (const EditFields* fields = edit_fields_of(numbers_)) {
    const bool reading = field_ >= kCoordinates;
    const EditField f = reading ? fields->reading : fields->coordinate;
    // A gravity reading is never cut to asterisks. It is padded to 12 columns with at least one
    // blank, so a 15-character reading gets one blank and widens its field.
    if (reading && fields->readings_shown) {
      const std::string text = reading_text(numbers_, value);
      const auto pad = f.width - static_cast<int>(text.size());
      fortio::put_blanks(file_.buffer(), pad > 1 ? pad : 1);
      fortio::put_text(file_.buffer(), text);
    } else if (!reading && field_ > 0) {
      // A coordinate that fills its field (a northing of 10,000,000 in ten columns) would
      // run into the one before it: a blank keeps them two numbers.
      std::string text;
      fortio::put_fixed(text, value, f.width, f.decimals);
      if (text.front() != ' ' && text.front() != '*') file_.buffer() += ' ';
      file_.buffer() += text;
    } else {
      // The first coordinate, and the readings of refinement and Dunlin, are written as plain
      // fixed fields.
      fortio::put_fixed(file_.buffer(), value, f.width, f.decimals);
    }
    ++field_;
    return;
  }
  // Only fixed_fields reaches this point: free_format and the edit forms have returned above.
  char text[max_shown_decimals_text];
  const char* end = write_shown_decimals(text, value, kDecimals);
  const auto size = static_cast<std::size_t>(end - text);
  // A usual text is moved in one piece of fixed size, which the compiler makes a few moves
  // instead of a call.
  if (size <= kFastText &&
      block_ + sizeof block_ - end_ >= static_cast<std::ptrdiff_t>(kFastField)) {
    // The copy takes all kFastText bytes, but end_ advances only by pad + size, so bytes past the
    // text are overwritten later or never flushed. For a 9-character text the pad is 5 and end_
    // moves 14.
    const std::size_t pad = size < kFieldWidth ? kFieldWidth - size : 1;
    std::memset(end_, ' ', kFieldWidth);
    std::memcpy(end_ + pad, text, kFastText);
    end_ += pad + size;
    return;
  }
  // A text too long for the fast copy, or a block without 38 free bytes, takes the general route.
  put_field(std::string_view(text, size));
}

void ObservationFileWriter::no_value() {
  put_field("*");
  number(0.0);
}

void ObservationFileWriter::text(std::string_view text) { put_field(text); }

void ObservationFileWriter::flush_line() {
  // Hands block_ up to end_ to the buffer and starts the block over, so block_ never holds more
  // than one line's unsent text.
  file_.buffer().append(block_, end_);
  end_ = block_;
}

void ObservationFileWriter::end_line() {
  if (numbers_ != ObservationNumbers::fixed_fields) {
    file_.buffer().push_back('\n');
  } else {
    // Fewer than 2 free bytes: the line so far is handed over first so that CR LF fits.
    if (block_ + sizeof block_ - end_ < 2) flush_line();
    std::memcpy(end_, "\r\n", 2);
    end_ += 2;
    flush_line();
  }
  field_ = 0;
  file_.flush_if_full();
}

}  // namespace ostrel::ubc
