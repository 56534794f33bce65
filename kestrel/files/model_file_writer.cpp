// The model file writer. Lines end with CR LF and are written straight into one reused
// block of about a megabyte.
#include "kestrel/files/model_file_writer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/number_format.h"
#include "kestrel/files/file_common.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view write_failed = "An error occured while writing the model file: ";
constexpr std::string_view value_pattern = "0.00000E+00";
constexpr std::size_t chunk_bytes = 1 << 20;
constexpr int run_lines = 1024;

bool window_inside(const node_window& w, int nx, int ny, int nz) {
  const auto inside = [](int first, int last, int n) {
    return first >= 1 && first < last && last <= n + 1;
  };
  return inside(w.x_first, w.x_last, nx) && inside(w.y_first, w.y_last, ny) &&
         inside(w.z_first, w.z_last, nz);
}

// Maps the pages of the values in one call: a model just allocated and never written (all
// zero) would otherwise be mapped page by page as the loop first reads it, which costs more
// than writing its text. Any failure leaves the pages to be mapped as they are read.
void map_values_at_once(std::span<const float> values) {
#ifdef MADV_POPULATE_READ
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(values.data()) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(values.data() + values.size());
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_READ);
#else
  (void)values;
#endif
}

}  // namespace

int write_model_file(const std::filesystem::path& path, const node_window& window, int nx, int ny,
                     int nz, std::span<const float> values, float null_value, float scale,
                     Progress& progress, Prompt& prompter) {
  if (!window_inside(window, nx, ny, nz) ||
      values.size() < static_cast<std::size_t>(nx) * ny * nz) {
    prompter.show_message(std::string(write_failed) + "the cell window lies outside the model");
    return -1;
  }
  if (!(scale > 0)) scale = 1.0f;
  const node_window& w = window;
  const std::int64_t column_cells = w.z_last - w.z_first;
  const std::int64_t columns =
      static_cast<std::int64_t>(w.y_last - w.y_first) * (w.x_last - w.x_first);
  // Each line goes straight into the block: the null and zero lines are formatted once,
  // every other value costs one division and one exponent form.
  const auto line_of = [](double value) {
    char text[kLongestExponentForm + 3];
    text[0] = ' ';
    char* end = write_exponent_form(text + 1, value, 5);
    std::memcpy(end, "\r\n", 2);
    return std::string(text, end + 2);
  };
  const std::string null_line = " " + format_number(null_value, value_pattern) + "\r\n";
  const std::string zero_line = line_of(0.0);

  // Runs of zero or null cells (air, a model of zeros) are copied from lines laid out once.
  const auto lines_of = [](const std::string& line) {
    std::string lines;
    lines.reserve(line.size() * run_lines);
    for (int i = 0; i < run_lines; ++i) lines += line;
    return lines;
  };
  const std::string null_lines = lines_of(null_line);
  const std::string zero_lines = lines_of(zero_line);

  map_values_at_once(values);
  output_file file(path);
  progress_counter counter(progress, columns * column_cells);
  std::string block(
      chunk_bytes + kLongestExponentForm + 3 + std::max(null_lines.size(), zero_lines.size()),
      '\0');
  char* const begin = block.data();
  char* const full = begin + chunk_bytes;
  char* out = begin;
  std::int64_t written = 0;
  for (int y = w.y_first - 1; y < w.y_last - 1 && file.error().empty(); ++y) {
    for (int x = w.x_first - 1; x < w.x_last - 1; ++x) {
      const float* column = values.data() + model_cell_index(nz, ny, 0, y, x);
      for (int z = w.z_first - 1; z < w.z_last - 1;) {
        const float value = column[z];
        if (value > unknown_value && value != 0.0f) {
          *out = ' ';
          out = write_exponent_form(out + 1, value / scale, 5);
          std::memcpy(out, "\r\n", 2);
          out += 2;
          ++z;
        } else {
          const bool zero = value == 0.0f;
          const int last = std::min(w.z_last - 1, z + run_lines);
          int end = z + 1;
          while (end < last && (zero ? column[end] == 0.0f : !(column[end] > unknown_value))) ++end;
          const std::string& line = zero ? zero_line : null_line;
          const std::size_t bytes = line.size() * static_cast<std::size_t>(end - z);
          std::memcpy(out, (zero ? zero_lines : null_lines).data(), bytes);
          out += bytes;
          z = end;
        }
        if (out >= full) {
          file.write(std::string_view(begin, static_cast<std::size_t>(out - begin)));
          out = begin;
        }
      }
      written += column_cells;
      counter.done(written);
    }
  }
  file.write(std::string_view(begin, static_cast<std::size_t>(out - begin)));
  return commit_output(file, prompter, write_failed);
}

}  // namespace ostrel::kestrel
