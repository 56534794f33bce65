// "w.dat": the smoothing weights of the top layers go on the x and y faces, 1 everywhere
// else. The wy block has one line for each of the nx * (ny - 1) faces between y neighbours.
#include "kestrel/files/weighting_file.h"

#include <string>
#include <vector>

#include "common/error_message.h"
#include "common/weight_list.h"
#include "kestrel/files/file_common.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view write_failed =
    "An error occurred while setting up the weighting matrix: ";

// Returns the line of one column: the first entries for the top layers, 1 below.
std::string column_line(const std::vector<std::string>& entries, int nz) {
  std::string line;
  for (int layer = 0; layer < nz; ++layer) {
    line += ' ';
    line += static_cast<std::size_t>(layer) < entries.size() ? entries[layer] : "1";
  }
  line += "\r\n";
  return line;
}

void write_block(output_file& file, const std::string& line, long long lines) {
  for (long long i = 0; i < lines; ++i) file.write(line);
}

}  // namespace

void write_weighting_files(int /*mode*/, std::string_view weights,
                           const std::filesystem::path& path, int nx, int ny, int nz) {
  const std::vector<std::string> entries = read_weight_list(weights).value();
  if (nx < 1 || ny < 1 || nz < 1)
    throw OwnMessage(std::string(write_failed) + "the mesh has no cells");

  const std::string ones = column_line({}, nz);
  const std::string weighted = column_line(entries, nz);
  const std::string z_faces = column_line({}, nz - 1);
  const long long columns = static_cast<long long>(nx) * ny;

  output_file file(path);
  write_block(file, ones, columns);
  write_block(file, weighted, static_cast<long long>(nx - 1) * ny);
  write_block(file, weighted, static_cast<long long>(nx) * (ny - 1));
  write_block(file, z_faces, columns);
  commit_output(file, write_failed);
}

}  // namespace ostrel::kestrel
