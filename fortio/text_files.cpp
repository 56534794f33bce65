/*
 * Reads input files whole through read_text_file and writes output through an ostrel::OutputFile
 * buffer, each line ending in LF and followed by a flush check.
 */
#include "fortio/text_files.h"

#include "fileio/input_file.h"

namespace ostrel::fortio {

namespace {
constexpr std::size_t flush_bytes = 1 << 20;
}  // namespace

InputText::InputText(const std::filesystem::path& path) : bytes_(read_text_file(path)) {}

OutputFile::OutputFile(const std::filesystem::path& path) : file_(path) {
  file_.buffer().reserve(flush_bytes + 4096);
}

void OutputFile::line(std::string_view text) {
  std::string& buffer = file_.buffer();
  buffer.append(text);
  buffer.push_back('\n');
  file_.flush_if_full();
}

}  // namespace ostrel::fortio
