// Models are read by the fast road of fileio/block_value_scanner.h, rounding each value
// once as the list reader does. Anything it does not take (commas, repeats "r*v", a D
// exponent, a slash, a value that is not a real, an early end) sends the read back to the
// start of the file through the list reader, which reads it as it always has and names the
// line of a fault.
#include "ubc/model_file_reader.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fileio/block_value_scanner.h"
#include "fileio/byte_file.h"
#include "fileio/input_file.h"
#include "fortio/list_reader.h"

namespace ostrel::ubc {
namespace {

// Reads the values the fast way; returns false when the file must go through the list reader:
// also when anything follows them, which the list reader then judges.
bool read_fast(ByteFile& file, std::span<float> values) {
  if (values.empty()) return false;
  TextBlocks blocks(
      [&file](std::span<char> bytes) { return file.read_some(bytes.data(), bytes.size()); });
  BlockValueScanner scanner(blocks, {RealRounding::once, 0});
  for (float& value : values)
    if (!scanner.next(value)) return false;
  return blocks.only_blanks_follow();
}

// The lines of the file for the list reader, as fortio::BufferLines gives them.
class FileLines final : public fortio::LineSource {
 public:
  explicit FileLines(ByteFile& file)
      : blocks_([&file](std::span<char> bytes) {
          return file.read_some(bytes.data(), bytes.size());
        }) {}

  bool next_line(std::string_view& line) override {
    const char* p = blocks_.next;
    for (;;) {
      const char* newline =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(blocks_.end - p)));
      if (newline != nullptr) {
        line = std::string_view(blocks_.next, static_cast<std::size_t>(newline - blocks_.next));
        blocks_.next = newline + 1;
        break;
      }
      if (blocks_.at_end) {
        if (blocks_.next == blocks_.end) return false;
        line = std::string_view(blocks_.next, static_cast<std::size_t>(blocks_.end - blocks_.next));
        blocks_.next = blocks_.end;
        break;
      }
      const std::ptrdiff_t scanned = blocks_.end - blocks_.next;
      blocks_.fill(blocks_.next);
      p = blocks_.next + scanned;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  TextBlocks blocks_;
};

// Returns where the text of the file begins: after a byte-order mark, which is no part of it.
std::int64_t text_start(ByteFile& file) {
  char head[3] = {};
  const std::size_t got = file.read_some(head, sizeof head);
  return static_cast<std::int64_t>(got -
                                   without_byte_order_mark(std::string_view(head, got)).size());
}

}  // namespace

void read_model_values(const std::filesystem::path& path, std::span<float> values) {
  ByteFile file(path, ByteFile::Mode::read);
  const std::int64_t start = text_start(file);
  file.seek(start);
  if (read_fast(file, values)) return;
  file.seek(start);
  FileLines lines(file);
  fortio::ListReader reader(lines, fortio::Reals::finite);
  try {
    reader.read(values);
  } catch (const fortio::ReadError& error) {
    if (error.kind() != fortio::ReadError::Kind::EndOfInput) throw;
    // Too few values: a model of another mesh too, named with both counts.
    throw fortio::ReadError(error.kind(), reader.line_number(),
                            "the file ends after " + std::to_string(count_model_values(path)) +
                                " of the " + std::to_string(values.size()) +
                                " values it is read for: it is a model of another mesh");
  }
  // A value on a later line belongs to a model of another mesh, whose values would land in
  // the wrong cells: it is refused at its line. The rest of the last value's line, and what
  // follows that is no number (a note, an end mark), are left unread as before.
  float further = 0;
  try {
    reader.read(std::span<float>(&further, 1));
  } catch (const fortio::ReadError&) {
    return;
  }
  throw fortio::ReadError(fortio::ReadError::Kind::BadValue, reader.line_number(),
                          "the file holds more values than the " + std::to_string(values.size()) +
                              " it is read for: it is a model of another mesh");
}

std::size_t count_model_values(const std::filesystem::path& path) {
  ByteFile file(path, ByteFile::Mode::read);
  file.seek(text_start(file));
  FileLines lines(file);
  fortio::ListReader reader(lines, fortio::Reals::finite);
  std::vector<float> values;
  try {
    reader.read(values, std::numeric_limits<std::size_t>::max());
  } catch (const fortio::ReadError&) {
    // The end of the file, or of its numbers: the values read so far are the count.
  }
  return values.size();
}

}  // namespace ostrel::ubc
