// Reads a 5-million-line CSV of about 200 MB with read_text_line and next_token, as every
// column-file reader does, and prints the time and the rate. The file is written to a
// fresh temporary folder first and removed afterwards. Usage: text_reader_bench [lines]
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/number_format.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes `lines` survey rows "x,y,elevation,value,error" with CR LF line ends; returns the
// byte count.
std::uintmax_t write_csv(const std::filesystem::path& path, long lines) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::string block;
  // A linear congruential generator with a fixed seed; unsigned arithmetic wraps modulo 2^32, so
  // each run writes the same file.
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (long i = 0; i < lines; ++i) {
    // Columns: x in 500000 to about 510000 and y in 7000000 to about 7010000 (0 to 9999.999
    // added), elevation 0 to 2999.99, value -1000 to 999.999, error 0 to 9.99.
    const double values[] = {500000.0 + (next() % 10000000) / 1000.0,
                             7000000.0 + (next() % 10000000) / 1000.0, (next() % 300000) / 100.0,
                             ((next() % 2000000) - 1000000.0) / 1000.0, (next() % 1000) / 100.0};
    for (int k = 0; k < 5; ++k) {
      char number[32];
      // The first two columns get three decimals and the rest two; 32 characters are more than
      // these ranges need.
      const auto end = std::to_chars(number, number + sizeof number, values[k],
                                     std::chars_format::fixed, k < 2 ? 3 : 2)
                           .ptr;
      block.append(number, end);
      // The last column ends with '\r' and the '\n' below follows it, giving CR LF.
      block += k < 4 ? ',' : '\r';
    }
    block += '\n';
    // Rows are gathered and written once the buffer passes 1 MiB, then the buffer is emptied.
    if (block.size() > (1 << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  // Writes the rows left after the last full block.
  std::fwrite(block.data(), 1, block.size(), out);
  std::fclose(out);
  // When the file could not be opened this returns 0, so the rate below is reported from 0 MB.
  return std::filesystem::file_size(path);
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 5'000'000;
  std::string folder = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so folder then names the created
  // folder.
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::filesystem::path path = std::filesystem::path(folder) / "survey.csv";
  const double megabytes = static_cast<double>(write_csv(path, lines)) / 1e6;

  const auto start = Clock::now();
  ostrel::TextFile file(path);
  std::string line;
  long read_lines = 0, tokens = 0;
  double sum = 0;
  while (!file.at_end()) {
    ostrel::read_text_line(file, line);
    ++read_lines;
    std::string_view rest = line;
    // next_token shortens rest on each call, so this loop ends once the line is used up.
    while (!rest.empty()) {
      const std::string_view token = ostrel::next_token(rest);
      ++tokens;
      // The summed token lengths enter the printed checksum only multiplied by zero.
      sum += static_cast<double>(token.size());
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  const auto parse_start = Clock::now();
  // The second pass reads the same file again from its start.
  file.rewind();
  double total = 0;
  while (!file.at_end()) {
    ostrel::read_text_line(file, line);
    std::string_view rest = line;
    while (!rest.empty()) total += ostrel::parse_number(ostrel::next_token(rest)).value_or(0);
  }
  const double parse_seconds = std::chrono::duration<double>(Clock::now() - parse_start).count();

  std::printf(
      "read_text_line + next_token: %ld lines, %ld tokens, %.1f MB in %.3f s: %.1f MB/s (target < "
      "3 s)\n",
      read_lines, tokens, megabytes, seconds, megabytes / seconds);
  std::printf("the same with every token read as a number: %.3f s: %.1f MB/s (checksum %.6g)\n",
              parse_seconds, megabytes / parse_seconds, total + sum * 0);
  // Removes the file along with its temporary folder.
  std::filesystem::remove_all(folder);
  return 0;
}
