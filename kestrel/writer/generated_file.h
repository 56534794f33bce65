// The text files Kestrel generates into an inversion folder (input and batch files) are
// built in memory as lines ended by CR LF and written in one go.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::kestrel {

// A text built line by line; every line ends with CR LF.
class text_lines {
 public:
  // Adds one line; " " is a line of one blank, "" an empty line.
  text_lines& add(std::string_view line) {
    text_.append(line);
    text_.append("\r\n");
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A generated file: its name inside the inversion folder and its whole text.
struct generated_file {
  std::string name;
  std::string text;
};

// Writes the text to the file, replacing it; throws FileError when it cannot (nothing is
// left behind then).
void write_generated_file(const std::filesystem::path& path, std::string_view text);

}  // namespace ostrel::kestrel
