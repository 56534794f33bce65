// The model file reader. Text values may be separated by blanks, tabs, commas, semicolons
// and line ends, whatever the line ends of the file; a value that is not a number stops the
// read with a message rather than becoming 0, and so does one that a 32-bit real cannot hold
// (it would be held as infinity and written back as such). Sizes are weighed against the file's
// size before the values are allocated. A value beyond those the mesh takes belongs to a model
// of another mesh, whose values would land in the wrong cells, and refuses the file; a note
// after the values, which is no number, is left unread.
#include "kestrel/files/existing_model_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "failure/failure.h"
#include "fileio/block_value_scanner.h"
#include "fileio/text_line_reader.h"
#include "kestrel/files/file_common.h"
#include "kestrel/files/model_topography.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view unexpected_end =
    "Unexpected end of file was encountered while reading the model file";
constexpr std::string_view read_failed = "An error occurred while reading the model file : \n";
constexpr std::string_view invalid_component = "The selecetd component is invalid";
constexpr std::string_view component_title = "Read model component";

// Binary models begin with "UBC" and a model type byte from 1 to 8.
constexpr std::size_t binary_header_bytes = 4;
// The fewest bytes a text value takes with its separator.
constexpr std::uintmax_t least_text_value_bytes = 2;

std::string not_a_number(std::string_view token, std::int64_t line) {
  return std::string(read_failed) + "the value '" + std::string(token) + "' on line " +
         integer_text(line) + " is not a number";
}

// Returns the token's value as a 32-bit real; a token that is not a number, or a number
// beyond the range of a 32-bit real, ends the read naming the value and its line.
float single_value(std::string_view token, std::int64_t line) {
  const auto value = parse_number(token);
  if (!value) throw Failure(not_a_number(token, line));
  const float single = static_cast<float>(*value);
  if (std::isinf(single))
    throw Failure(std::string(read_failed) + "the value '" + std::string(token) + "' on line " +
                  integer_text(line) + " is beyond the range of a 32-bit real");
  return single;
}

// Values taken one by one across the lines of a text model.
class value_stream {
 public:
  explicit value_stream(TextFile& file) : file_(file) {}

  float next() {
    if (!to_next_token()) throw Failure(std::string(unexpected_end));
    return single_value(next_token(rest_), line_number_);
  }

  // Returns how many numbers follow, up to the end of the file or the first token that is
  // no number.
  std::uintmax_t count_rest() {
    std::uintmax_t count = 0;
    while (to_next_token() && parse_number(next_token(rest_))) ++count;
    return count;
  }

 private:
  // Returns false at the end of the file, else true with a token ahead.
  bool to_next_token() {
    while (trim_blanks(rest_).empty()) {
      if (file_.at_end()) return false;
      read_text_line(file_, line_);
      ++line_number_;
      rest_ = line_;
    }
    return true;
  }

  TextFile& file_;
  std::string line_;
  std::string_view rest_;
  std::int64_t line_number_ = 0;
};

std::string count_text(std::uintmax_t count) { return integer_text(static_cast<long long>(count)); }

// The cells below the air and sea layers of a layered mesh.
std::uintmax_t earth_cells(const inversion_mesh& mesh) {
  return static_cast<std::uintmax_t>(mesh.nx) * mesh.ny *
         static_cast<std::uintmax_t>(mesh.nz - mesh.air_cells - mesh.sea_cells);
}

// How many values a model of the mesh holds: a value a cell, or for the layered text model
// of a layered mesh one for its sea, one for its air and one a cell below them.
std::uintmax_t values_taken(const inversion_mesh& mesh, bool layered) {
  if (layered) return 2 + earth_cells(mesh);
  return static_cast<std::uintmax_t>(mesh.nx) * mesh.ny * mesh.nz;
}

// The refusal of a model that holds `held` values, more than the mesh takes.
Failure another_mesh(const std::filesystem::path& path, std::uintmax_t held,
                     const inversion_mesh& mesh, bool layered) {
  const std::string takes =
      layered ? "takes " + count_text(values_taken(mesh, true)) +
                    " (a value for its sea, one for its air and one for each of its " +
                    count_text(earth_cells(mesh)) + " cells below them)"
              : "has " + count_text(values_taken(mesh, false)) + " cells";
  return Failure("The existing inversion model file " + path.string() + " holds " +
                 count_text(held) + " values where the existing mesh " + takes +
                 ": it is a model of another mesh");
}

bool read_binary_model(TextFile& file, const std::filesystem::path& path,
                       const inversion_mesh& mesh, std::vector<float>& values) {
  char header[binary_header_bytes];
  if (file.read(header) != binary_header_bytes || std::memcmp(header, "UBC", 3) != 0 ||
      header[3] < 1 || header[3] > 8)
    return false;
  const std::size_t cells = static_cast<std::size_t>(mesh.nx) * mesh.ny * mesh.nz;
  const std::uintmax_t held =
      file.size() < binary_header_bytes ? 0 : (file.size() - binary_header_bytes) / 4;
  if (held < cells) throw Failure(std::string(unexpected_end));
  if (held > cells) throw another_mesh(path, held, mesh, false);
  values.assign(cells, 0.0f);
  const std::span<char> bytes(reinterpret_cast<char*>(values.data()), cells * 4);
  if (file.read(bytes) != bytes.size()) throw Failure(std::string(unexpected_end));
  if constexpr (std::endian::native == std::endian::big) {
    for (float& v : values) {
      std::uint32_t word;
      std::memcpy(&word, &v, 4);
      word = __builtin_bswap32(word);
      std::memcpy(&v, &word, 4);
    }
  }
  return true;
}

// Sizes the values to the cells, zeroed, with their pages mapped in one call where the
// system allows: a model of tens of millions of cells would otherwise be mapped page by
// page, which costs as much as reading its text.
void make_values(std::vector<float>& values, std::size_t cells) {
  values.clear();
  values.reserve(cells);
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(values.data()) + page - 1) & ~(page - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(values.data() + cells) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
  values.assign(cells, 0.0f);
}

// Asks which component of a multi-component model to read; returns it counted from 0, or
// nothing when the user gives no number (the read then ends without a message).
std::optional<std::size_t> ask_component(Prompt& prompter, std::size_t count) {
  const std::string question =
      "The specified file is a multicomponent model, select which component you require (1," +
      integer_text(static_cast<long long>(count)) + ")";
  const auto answer = prompter.input_text(question, component_title, "1");
  if (!answer || !parse_number(*answer)) return std::nullopt;
  const auto chosen = parse_integer(*answer);
  if (!chosen || *chosen < 1 || static_cast<std::size_t>(*chosen) > count)
    throw Failure(std::string(invalid_component));
  return static_cast<std::size_t>(*chosen - 1);
}

// What read_inversion_model does to each value, done as the values are read.
struct value_scaling {
  float scale = 1.0f;
  float null_value = 0.0f;
  float least = 0.0f;
  float most = 0.0f;
  // The first cell, in the model's order, that the scale takes beyond a 32-bit real.
  std::size_t overflow_at = SIZE_MAX;
  float overflow_value = 0.0f;
};

// Reads the values of a plain model the fast way, scaled; returns false, with the values
// half read, when the file must be read the line-by-line way: also when anything follows
// them, which that way then judges.
bool read_plain_blocks(TextFile& file, const inversion_mesh& mesh, std::vector<float>& values,
                       progress_counter& counter, value_scaling& s) {
  TextBlocks blocks([&file](std::span<char> bytes) { return file.read(bytes); });
  // As the line road reads them: through a double, and lines no longer than it takes.
  BlockValueScanner stream(
      blocks, {RealRounding::via_double, static_cast<std::int64_t>(kLongestTextLine) / 2});
  std::int64_t done = 0;
  for (int y = 0; y < mesh.ny; ++y)
    for (int x = 0; x < mesh.nx; ++x) {
      const std::size_t first = model_cell_index(mesh.nz, mesh.ny, 0, y, x);
      float* column = values.data() + first;
      for (int z = 0; z < mesh.nz; ++z) {
        float value;
        if (!stream.next(value)) return false;
        if (value > s.null_value) {
          const float scaled = value * s.scale;
          if (std::isinf(scaled)) {
            if (first + static_cast<std::size_t>(z) < s.overflow_at) {
              s.overflow_at = first + static_cast<std::size_t>(z);
              s.overflow_value = value;
            }
          } else {
            s.least = std::min(s.least, scaled);
            s.most = std::max(s.most, scaled);
          }
          column[z] = scaled;
        } else {
          column[z] = unknown_value;
        }
      }
      counter.done(done += mesh.nz);
    }
  return blocks.only_blanks_follow();
}

// The text roads below return how many values follow those the mesh takes.

std::uintmax_t read_plain_values(TextFile& file, const inversion_mesh& mesh,
                                 std::vector<float>& values, progress_counter& counter) {
  value_stream stream(file);
  std::int64_t done = 0;
  for (int y = 0; y < mesh.ny; ++y)
    for (int x = 0; x < mesh.nx; ++x) {
      float* column = values.data() + model_cell_index(mesh.nz, mesh.ny, 0, y, x);
      for (int z = 0; z < mesh.nz; ++z) column[z] = stream.next();
      counter.done(done += mesh.nz);
    }
  return stream.count_rest();
}

bool is_parenthesised(std::string_view cell) {
  return !cell.empty() && cell.front() == '(' && cell.back() == ')';
}

// Further cells are the parenthesised lines that follow, blank lines between them.
std::uintmax_t read_components(TextFile& file, const inversion_mesh& mesh, std::size_t component,
                               std::vector<float>& values, progress_counter& counter) {
  std::string line;
  std::int64_t line_number = 0, done = 0;
  for (int y = 0; y < mesh.ny; ++y)
    for (int x = 0; x < mesh.nx; ++x) {
      float* column = values.data() + model_cell_index(mesh.nz, mesh.ny, 0, y, x);
      for (int z = 0; z < mesh.nz; ++z) {
        if (file.at_end()) throw Failure(std::string(unexpected_end));
        read_text_line(file, line);
        ++line_number;
        const std::string_view cell = trim_blanks(line);
        std::string inside(cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string_view());
        const auto fields = split_fields(inside, ',');
        const std::string field = component < fields.size() ? fields[component] : std::string();
        column[z] = single_value(field, line_number);
      }
      counter.done(done += mesh.nz);
    }
  std::uintmax_t further = 0;
  while (!file.at_end()) {
    read_text_line(file, line);
    const std::string_view cell = trim_blanks(line);
    if (cell.empty()) continue;
    if (!is_parenthesised(cell)) break;
    ++further;
  }
  return further;
}

// A layered model: the sea value, the air value, then the earth layers top first, each
// layer south to north and west to east.
std::uintmax_t read_layered_values(TextFile& file, const inversion_mesh& mesh,
                                   std::vector<float>& values, progress_counter& counter) {
  value_stream stream(file);
  const float sea = stream.next();
  const float air = stream.next();
  for (int y = 0; y < mesh.ny; ++y)
    for (int x = 0; x < mesh.nx; ++x) {
      float* column = values.data() + model_cell_index(mesh.nz, mesh.ny, 0, y, x);
      std::fill(column, column + mesh.air_cells, air);
      std::fill(column + mesh.air_cells, column + mesh.air_cells + mesh.sea_cells, sea);
    }
  const std::int64_t layer_cells = static_cast<std::int64_t>(mesh.nx) * mesh.ny;
  std::int64_t done = 0;
  for (int z = mesh.air_cells + mesh.sea_cells; z < mesh.nz; ++z) {
    for (int y = 0; y < mesh.ny; ++y)
      for (int x = 0; x < mesh.nx; ++x)
        values[model_cell_index(mesh.nz, mesh.ny, z, y, x)] = stream.next();
    counter.done(done += layer_cells);
  }
  return stream.count_rest();
}

// How the values were read: as the file holds them, also scaled as `scaling` says (only
// plain text models read the fast way are, as they are read), or not at all when the user
// chose no component.
enum class values_read { as_held, scaled, no_component };

values_read read_model_values(const std::filesystem::path& path, const inversion_mesh& mesh,
                              std::vector<float>& values, Progress& progress, Prompt& prompter,
                              value_scaling& scaling) {
  if (mesh.nx < 1 || mesh.ny < 1 || mesh.nz < 1)
    throw Failure(std::string(read_failed) + "no mesh has been read");
  const std::size_t cells = static_cast<std::size_t>(mesh.nx) * mesh.ny * mesh.nz;
  TextFile file(path);
  progress_counter counter(progress, static_cast<std::int64_t>(cells));
  if (read_binary_model(file, path, mesh, values)) return values_read::as_held;

  file.rewind();
  const bool layered = mesh.mesh_format == 1;
  const std::uintmax_t values_held = file.size() / least_text_value_bytes + 1;
  if (layered) {
    // The file holds the earth cells and one value for all the air and one for all the
    // sea, but every air and sea cell is allocated too: each product is weighed against
    // the file, so that a mesh of very many air or sea layers cannot size the model far
    // beyond it.
    const std::uintmax_t layer = static_cast<std::uintmax_t>(mesh.nx) * mesh.ny;
    const std::uintmax_t earth = mesh.nz - mesh.air_cells - mesh.sea_cells;
    if (2 + layer * earth > values_held || layer * mesh.air_cells > values_held ||
        layer * mesh.sea_cells > values_held)
      throw Failure(std::string(unexpected_end));
  } else if (cells > values_held) {
    throw Failure(std::string(unexpected_end));
  }

  std::size_t component = 0;
  bool components = false;
  if (mesh.mesh_format == 0) {
    std::string first = read_text_line(file);
    const std::string_view cell = trim_blanks(first);
    components = is_parenthesised(cell);
    if (components) {
      const auto chosen = ask_component(prompter, 1 + std::count(cell.begin(), cell.end(), ','));
      if (!chosen) return values_read::no_component;
      component = *chosen;
    }
    file.rewind();
  }
  make_values(values, cells);
  std::uintmax_t further = 0;
  if (layered) {
    further = read_layered_values(file, mesh, values, counter);
  } else if (components) {
    further = read_components(file, mesh, component, values, counter);
  } else if (read_plain_blocks(file, mesh, values, counter, scaling)) {
    return values_read::scaled;
  } else {
    file.rewind();
    further = read_plain_values(file, mesh, values, counter);
  }
  if (further > 0) throw another_mesh(path, values_taken(mesh, layered) + further, mesh, layered);
  return values_read::as_held;
}

// Runs the read, turning its failures into a message and -1.
int run_model_read(const std::filesystem::path& path, const inversion_mesh& mesh,
                   std::vector<float>& values, Progress& progress, Prompt& prompter,
                   value_scaling& scaling, bool& scaled) {
  values_read read = values_read::as_held;
  try {
    read = read_model_values(path, mesh, values, progress, prompter, scaling);
  } catch (const FileError& e) {
    prompter.show_message(std::string(read_failed) + file_failure_reason(e));
    return -1;
  } catch (const Failure& e) {
    prompter.show_message(e.what());
    return -1;
  } catch (const std::bad_alloc&) {
    prompter.show_message(std::string(read_failed) + error_description(ENOMEM));
    return -1;
  }
  if (read == values_read::no_component) return -1;
  scaled = read == values_read::scaled;
  return 0;
}

std::string beyond_range(float value) {
  return std::string(read_failed) + "the value " + general_text(value) +
         " times the model's scale is beyond the range of a 32-bit real";
}

}  // namespace

int read_inversion_model(inversion_mesh& mesh, inversion_model& model, Progress& progress,
                         Prompt& prompter) {
  reset_model_state(model);
  const float scale = model.model_scale;
  const float null_value = model.model_null;
  value_scaling scaling{scale, null_value, model.model_min, model.model_max};
  bool scaled = false;
  if (run_model_read(model.model_path, mesh, model.model_values, progress, prompter, scaling,
                     scaled) != 0)
    return -1;
  if (scaled) {
    if (scaling.overflow_at != SIZE_MAX) {
      prompter.show_message(beyond_range(scaling.overflow_value));
      return -1;
    }
    model.model_min = scaling.least;
    model.model_max = scaling.most;
  } else {
    progress_counter counter(progress, static_cast<std::int64_t>(model.model_values.size()));
    std::int64_t done = 0;
    for (float& value : model.model_values) {
      if (value > null_value) {
        if (std::isinf(value * scale)) {
          prompter.show_message(beyond_range(value));
          return -1;
        }
        value *= scale;
        model.model_min = std::min(model.model_min, value);
        model.model_max = std::max(model.model_max, value);
      } else {
        value = unknown_value;
      }
      if ((++done & 0xFFFF) == 0) counter.done(done);
    }
  }
  model.model_loaded = true;
  // A mesh without a ground of its own takes the top of the model's active cells; a
  // failure there leaves the model read.
  if (!mesh.has_topography || model.topography_image_path.empty())
    model_topography(mesh, model, prompter);
  if (mesh.mesh_format == 1) mesh.pad_top = mesh.air_cells + mesh.sea_cells;
  return 0;
}

}  // namespace ostrel::kestrel
