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
#include <memory>
#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/unwritten_pages.h"
#include "kestrel/files/file_common.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view write_failed = "An error occured while writing the model file: ";
constexpr std::string_view value_pattern = "0.00000E+00";
constexpr std::size_t chunk_bytes = 1 << 20;
constexpr std::int64_t run_lines = 1024;  // lines in the laid-out block of a run
constexpr std::size_t chunk_pieces = 4096;
constexpr std::size_t slab_cells = 1 << 18;  // values sorted into zero and other columns at a time

bool window_inside(const node_window& w, int nx, int ny, int nz) {
  const auto inside = [](int first, int last, int n) {
    return first >= 1 && first < last && last <= n + 1;
  };
  return inside(w.x_first, w.x_last, nx) && inside(w.y_first, w.y_last, ny) &&
         inside(w.z_first, w.z_last, nz);
}

// Maps the pages of the values in one call, where the pages never written cannot be told
// apart: a model just allocated and never written (all zero) would otherwise be mapped page
// by page as the loop first reads it, which costs more than writing its text. Any failure
// leaves the pages to be mapped as they are read.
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

// Returns true when every value is 0 or -0: a test of bits that the compiler vectorises.
bool all_zero(const float* values, std::int64_t count) {
  std::uint32_t bits = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint32_t b;
    std::memcpy(&b, values + i, sizeof b);
    bits |= b << 1;
  }
  return bits == 0;
}

// The text of the model on its way to the file: formatted lines in a block, runs as
// pieces that point at a laid-out block of equal lines. A run carries on from one column
// to the next, so a model of zeros reaches the file in a few large calls.
class model_text {
 public:
  model_text(output_file& file, std::string null_line, std::string zero_line)
      : file_(file), block_(new char[chunk_bytes + kLongestExponentForm + 3]) {
    for (std::string* lines : {&null_lines_, &zero_lines_}) lines->reserve(run_lines * 16);
    for (std::int64_t i = 0; i < run_lines; ++i) null_lines_ += null_line, zero_lines_ += zero_line;
    null_line_size_ = null_line.size();
    zero_line_size_ = zero_line.size();
    start_ = out_ = block_.get();
    pieces_.reserve(chunk_pieces + 2);
  }

  void value(float value) {
    end_run();
    *out_ = ' ';
    out_ = write_exponent_form(out_ + 1, value, 5);
    std::memcpy(out_, "\r\n", 2);
    out_ += 2;
    if (out_ >= block_.get() + chunk_bytes) flush();
  }

  // Adds a column of values: runs of zeros and of nulls (at or below -1.0E32, or NaN), and
  // every other value divided by the scale.
  void column(const float* values, std::int64_t count, float scale) {
    for (std::int64_t z = 0; z < count;) {
      const float v = values[z];
      if (v > unknown_value && v != 0.0f) {
        value(v / scale);
        ++z;
        continue;
      }
      const bool zero = v == 0.0f;
      std::int64_t end = z + 1;
      while (end < count && (zero ? values[end] == 0.0f : !(values[end] > unknown_value))) ++end;
      run(zero, end - z);
      z = end;
    }
  }

  // Adds `count` zero lines (or null lines).
  void run(bool zero, std::int64_t count) {
    if (run_count_ > 0 && run_zero_ != zero) end_run();
    run_zero_ = zero;
    run_count_ += count;
  }

  // Hands everything to the file.
  void finish() {
    end_run();
    flush();
  }

 private:
  void end_run() {
    if (run_count_ == 0) return;
    end_text();
    const std::string& lines = run_zero_ ? zero_lines_ : null_lines_;
    const std::size_t line = run_zero_ ? zero_line_size_ : null_line_size_;
    for (; run_count_ > 0; run_count_ -= std::min(run_count_, run_lines)) {
      pieces_.emplace_back(lines.data(), line * std::min(run_count_, run_lines));
      if (pieces_.size() >= chunk_pieces) flush();
    }
  }

  void end_text() {
    if (out_ > start_) pieces_.emplace_back(start_, static_cast<std::size_t>(out_ - start_));
    start_ = out_;
  }

  void flush() {
    end_text();
    file_.write(std::span<const std::string_view>(pieces_));
    pieces_.clear();
    start_ = out_ = block_.get();
  }

  output_file& file_;
  std::unique_ptr<char[]> block_;  // not filled: only the pages the text reaches are touched
  char* start_;                    // of the text not yet among the pieces
  char* out_;
  std::string null_lines_, zero_lines_;
  std::size_t null_line_size_ = 0, zero_line_size_ = 0;
  std::vector<std::string_view> pieces_;
  bool run_zero_ = false;
  std::int64_t run_count_ = 0;
};

}  // namespace

void write_model_file(const std::filesystem::path& path, const node_window& window, int nx, int ny,
                      int nz, std::span<const float> values, float null_value, float scale,
                      Progress& progress) {
  if (!window_inside(window, nx, ny, nz) || values.size() < static_cast<std::size_t>(nx) * ny * nz)
    throw OwnMessage(std::string(write_failed) + "the cell window lies outside the model");
  if (!(scale > 0)) scale = 1.0f;
  const node_window& w = window;
  const std::int64_t column_cells = w.z_last - w.z_first;
  const int row_columns = w.x_last - w.x_first;
  const std::int64_t columns = static_cast<std::int64_t>(w.y_last - w.y_first) * row_columns;
  // The null and zero lines are formatted once; every other value costs one division and
  // one exponent form.
  const auto line_of = [](double value) {
    char text[kLongestExponentForm + 3];
    text[0] = ' ';
    char* end = write_exponent_form(text + 1, value, 5);
    std::memcpy(end, "\r\n", 2);
    return std::string(text, end + 2);
  };

  output_file file(path);
  progress_counter counter(progress, columns * column_cells);
  model_text text(file, " " + format_number(null_value, value_pattern) + "\r\n", line_of(0.0));
  // The values are held x outer and y inner while the file runs y outer. A slab of rows is
  // first sorted into zero and other columns in storage order (whole runs of columns;
  // pages never written are zero without being read), then written in file order, reading
  // again only the other columns, still in the cache.
  const unwritten_pages unwritten(values.data(), values.size_bytes());
  if (!unwritten.known()) map_values_at_once(values);
  const std::size_t row_cells = static_cast<std::size_t>(row_columns) * column_cells;
  const int slab_rows = static_cast<int>(std::clamp<std::size_t>(
      slab_cells / row_cells, 1, static_cast<std::size_t>(w.y_last - w.y_first)));
  std::vector<const float*> slab(static_cast<std::size_t>(slab_rows) * row_columns);
  std::int64_t written = 0;
  for (int slab_y = w.y_first - 1; slab_y < w.y_last - 1 && !file.failed(); slab_y += slab_rows) {
    const int rows = std::min(slab_rows, w.y_last - 1 - slab_y);
    for (int x = 0; x < row_columns; ++x)
      for (int row = 0; row < rows; ++row) {
        const float* column = values.data() + model_cell_index(nz, ny, w.z_first - 1, slab_y + row,
                                                               w.x_first - 1 + x);
        slab[static_cast<std::size_t>(row) * row_columns + x] =
            unwritten.zero(column, column_cells * sizeof(float)) || all_zero(column, column_cells)
                ? nullptr
                : column;
      }
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(rows) * row_columns; ++c) {
      const float* column = slab[static_cast<std::size_t>(c)];
      if (column == nullptr)
        text.run(true, column_cells);
      else
        text.column(column, column_cells, scale);
      written += column_cells;
      counter.done(written);
    }
  }
  text.finish();
  commit_output(file, write_failed);
}

}  // namespace ostrel::kestrel
