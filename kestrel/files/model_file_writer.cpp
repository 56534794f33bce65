// The model file writer. Lines end with CR LF and are written straight into one reused
// block of about a megabyte.
#include "kestrel/files/model_file_writer.h"

#include <charconv>
#include <cmath>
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

bool window_inside(const node_window& w, int nx, int ny, int nz) {
  const auto inside = [](int first, int last, int n) {
    return first >= 1 && first < last && last <= n + 1;
  };
  return inside(w.x_first, w.x_last, nx) && inside(w.y_first, w.y_last, ny) &&
         inside(w.z_first, w.z_last, nz);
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

  output_file file(path);
  progress_counter counter(progress, columns * column_cells);
  std::string block(chunk_bytes + kLongestExponentForm + null_line.size() + 3, '\0');
  char* const begin = block.data();
  char* const full = begin + chunk_bytes;
  char* out = begin;
  std::int64_t written = 0;
  for (int y = w.y_first - 1; y < w.y_last - 1 && file.error().empty(); ++y) {
    for (int x = w.x_first - 1; x < w.x_last - 1; ++x) {
      const float* column = values.data() + model_cell_index(nz, ny, 0, y, x);
      for (int z = w.z_first - 1; z < w.z_last - 1; ++z) {
        const float value = column[z];
        const std::string& same = value == 0.0f ? zero_line : null_line;
        if (value > unknown_value && value != 0.0f) {
          *out = ' ';
          out = write_exponent_form(out + 1, value / scale, 5);
          std::memcpy(out, "\r\n", 2);
          out += 2;
        } else {
          std::memcpy(out, same.data(), same.size());
          out += same.size();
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
