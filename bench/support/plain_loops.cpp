/*
 * Reference loops for the model benchmarks. plain_write formats each float with to_chars into a 1
 * MiB block and sends each full block to write(). plain_read reads 4 MiB blocks, parses them with
 * from_chars, and carries a number cut off at the block's end over to the next read. best_of and
 * seconds_of time callables on the steady clock, and load_text reports the machine's load beside
 * the figures.
 */
#include "support/plain_loops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>

namespace ostrel::bench {

namespace {

using clock_type = std::chrono::steady_clock;

double since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// write() may accept fewer bytes than it is given, so the loop resends the rest; it gives up
// without a word on an error or a zero-byte write.
void write_all(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(descriptor, bytes, count);
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

}  // namespace

double plain_write(const std::filesystem::path& path, std::span<const float> values,
                   const std::string& line_end) {
  const auto start = clock_type::now();
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // When the file cannot be opened, the result is 0 seconds.
  if (descriptor < 0) return 0;
  // The 64 bytes past the 1 MiB mark hold the value that crosses it, because the check comes only
  // after a whole value is written.
  std::vector<char> block((1 << 20) + 64);
  char* const full = block.data() + (1 << 20);
  char* out = block.data();
  for (const float value : values) {
    *out++ = ' ';
    // Precision 5 gives six significant digits: 0.0025f becomes "2.50000e-03", with a lowercase e.
    out = std::to_chars(out, out + 40, value, std::chars_format::scientific, 5).ptr;
    std::memcpy(out, line_end.data(), line_end.size());
    out += line_end.size();
    if (out >= full) {
      write_all(descriptor, block.data(), static_cast<std::size_t>(out - block.data()));
      out = block.data();
    }
  }
  write_all(descriptor, block.data(), static_cast<std::size_t>(out - block.data()));
  ::close(descriptor);
  return since(start);
}

double plain_read(const std::filesystem::path& path, std::size_t count_wanted,
                  std::vector<float>& values, bool fresh) {
  // Resizing before the clock starts keeps the allocation out of the timing; the fresh vector
  // below is allocated inside it, as a reader allocates its model.
  if (!fresh) values.resize(count_wanted);
  const auto start = clock_type::now();
  if (fresh) values = std::vector<float>(count_wanted);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  std::vector<char> block(4 << 20);
  std::size_t kept = 0, count = 0;
  for (;;) {
    // New bytes go in after the kept tail of the previous block.
    const ssize_t got = ::read(descriptor, block.data() + kept, block.size() - kept);
    const bool end = got <= 0;
    const char* p = block.data();
    const char* stop = block.data() + kept + std::max<ssize_t>(got, 0);
    // Up to the last blank unless the file has ended.
    const char* last = stop;
    // Parsing stops at the last separator, so a number split across two reads is never parsed in
    // halves; at end of file everything left is parsed.
    if (!end)
      while (last > p && last[-1] != '\n' && last[-1] != ' ') --last;
    while (count < values.size()) {
      while (p < last && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t')) ++p;
      if (p >= last) break;
      p = std::from_chars(p, last, values[count++]).ptr;
    }
    // Values beyond count_wanted are never read. If the file holds fewer, the remaining slots keep
    // zeros in a fresh vector, or the earlier values when it is not fresh.
    if (end || count == values.size()) break;
    kept = static_cast<std::size_t>(stop - p);
    // The unparsed tail moves to the front of the block, and the next read appends to it.
    std::memmove(block.data(), p, kept);
  }
  ::close(descriptor);
  return since(start);
}

// With runs of zero or less, the result stays at 1e300.
double best_of(int runs, const std::function<double()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, work());
  return best;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = clock_type::now();
  work();
  return since(start);
}

std::string load_text() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  // These are the first three fields of /proc/loadavg; if the file cannot be read, the text is
  // just the two spaces.
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace ostrel::bench
