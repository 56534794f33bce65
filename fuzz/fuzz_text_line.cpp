// Text lines of any line ends, read every way the readers take them.
#include <cstdint>
#include <string>

#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The selector byte is left out of the text.
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ostrel::TextFile file = ostrel::TextFile::from_text(bytes);
  // Line ends are detected once over the whole text. The rewind then lets the reads start from the
  // first byte, whatever detection consumed.
  const int carriage_returns = ostrel::detect_carriage_returns(file);
  file.rewind();
  std::string line;
  // Reading continues until the file is at its end. A first byte of 2 makes the first read use
  // read_next_nonblank_line, and choice then becomes 11, which selects read_line_if_not_eof.
  for (unsigned choice = data[0]; !file.at_end(); choice = choice * 5 + 1) {
    switch (choice % 5) {
      case 0:
        ostrel::read_text_line(file, line);
        break;
      case 1:
        line = ostrel::read_line_if_not_eof(file);
        break;
      case 2:
        line = ostrel::read_next_nonblank_line(file);
        break;
      case 3:
        line = ostrel::read_next_data_line(file);
        break;
      case 4:
        // The line-end result found earlier is passed to this reader.
        line = ostrel::read_line_with_flag(file, carriage_returns);
        break;
    }
  }
  return 0;
}
