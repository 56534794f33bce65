#include "conprog/model_values.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "conprog/console.h"
#include "conprog/file_names.h"
#include "fortio/edit_fields.h"
#include "fortio/list_reader.h"
#include "fortio/text_files.h"
#include "ubc/model_file_reader.h"

namespace ostrel::conprog {
namespace {

constexpr int kValueWidth = 14;  // e14.6
constexpr int kValueDigits = 6;

// Stops as a failed allocation of the model does.
[[noreturn]] void fail_allocation(AllocationMessages messages) {
  if (messages == AllocationMessages::Own) throw Stop(" error allocating sus");
  throw std::bad_alloc();
}

}  // namespace

std::size_t model_cells(const UtilityMesh& mesh, AllocationMessages messages) {
  // Counts whose product does not fit in memory's address range are no model to allocate:
  // a wrapped product would size the array smaller than the cells indexed in it.
  std::size_t cells = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(mesh.NX), static_cast<std::size_t>(mesh.NY),
                             &cells) ||
      __builtin_mul_overflow(cells, static_cast<std::size_t>(mesh.NZ), &cells) ||
      cells > std::vector<float>().max_size())
    fail_allocation(messages);
  return cells;
}

void read_model(const std::string& name, std::span<float> values) {
  try {
    ubc::read_model_values(native_path(name), values);
  } catch (const fortio::ReadError& error) {
    throw fortio::file_read_failure("the model file", name, error.line(), error.what());
  }
}

void read_model(const std::string& name, std::vector<float>& values, std::size_t count,
                AllocationMessages messages) {
  // A file that can hold the cells one value each is streamed into the model sized at
  // once; only a shorter one (repeat counts, or too few values) is read whole and grown.
  std::error_code unknown;
  const auto bytes = std::filesystem::file_size(native_path(name), unknown);
  if (!unknown && count <= bytes / 2 + 1) {
    try {
      values.assign(count, 0.0f);
    } catch (const std::exception&) {
      fail_allocation(messages);
    }
    read_model(name, values);
    return;
  }
  const fortio::InputText input(native_path(name));
  const std::string_view text = input.view();
  fortio::BufferLines lines(text);
  fortio::ListReader reader(lines, fortio::Reals::finite);
  try {
    // Room for as many values as the file can hold at a byte and a separator each; more
    // only as more are read (repeat counts).
    values.clear();
    values.reserve(std::min(count, text.size() / 2 + 1));
    reader.read(values, count);
  } catch (const fortio::ReadError& error) {
    if (error.kind() == fortio::ReadError::Kind::EndOfInput)
      throw fortio::file_read_failure("the model file", name, error.line(),
                                      "the file ends after " + std::to_string(values.size()) +
                                          " of the " + std::to_string(count) +
                                          " values it is read for: it is a model of another mesh");
    throw fortio::file_read_failure("the model file", name, error.line(), error.what());
  } catch (const std::bad_alloc&) {
    fail_allocation(messages);
  } catch (const std::length_error&) {
    fail_allocation(messages);
  }
}

void write_model(const std::string& name, std::span<const float> values, const UtilityMesh& mesh,
                 const CellBox& box, int values_per_cell) {
  fortio::OutputFile file(native_path(name));
  std::string& buffer = file.buffer();
  // Runs of one value (air cells, a nulled box) are common: its text is formatted once.
  float last_value = 0.0f;
  char last_text[kValueWidth];
  bool have_last = false;
  for (int j = box.IYS; j <= box.IYE; ++j) {
    for (int i = box.IXS; i <= box.IXE; ++i) {
      const std::size_t column =
          cell_index(mesh, i, j, 1) * static_cast<std::size_t>(values_per_cell);
      for (int k = box.IZS; k <= box.IZE; ++k) {
        for (int v = 0; v < values_per_cell; ++v) {
          const float value =
              values[column + static_cast<std::size_t>((k - 1) * values_per_cell + v)];
          if (have_last && std::memcmp(&value, &last_value, sizeof value) == 0) {
            buffer.append(last_text, kValueWidth);
          } else {
            const std::size_t at = buffer.size();
            fortio::put_exponent(buffer, value, kValueWidth, kValueDigits);
            std::memcpy(last_text, buffer.data() + at, kValueWidth);
            last_value = value;
            have_last = true;
          }
        }
        buffer.push_back('\n');
      }
      file.flush_if_full();
    }
  }
  file.close();
}

void set_box(std::span<float> values, const UtilityMesh& mesh, const CellBox& box, float value) {
  for (int j = box.IYS; j <= box.IYE; ++j)
    for (int i = box.IXS; i <= box.IXE; ++i)
      for (int k = box.IZS; k <= box.IZE; ++k) values[cell_index(mesh, i, j, k)] = value;
}

bool is_density_model(std::string_view model_name) {
  return model_name.find(".den") != std::string_view::npos ||
         model_name.find(".DEN") != std::string_view::npos;
}

float model_null_value(std::string_view model_name, Program program) {
  if (!is_density_model(model_name)) return -1.0f;
  return program == Program::Linnet ? -100.0f : 0.0f;
}

}  // namespace ostrel::conprog
