#include "kestrel/inversion/folder_data_settings.h"

#include <optional>
#include <string_view>
#include <system_error>

#include "fileio/input_file.h"

namespace ostrel::kestrel {
namespace {

// The keyed lines whose settings go into the observation and topography files: where the
// data are read from and how, their errors, the field written at the head of "mag.obs".
constexpr std::string_view data_keys[] = {"Obs data types  : ",
                                          "Line azimuth: ",
                                          "Data file type: ",
                                          "Obs data file  : ",
                                          "Topo data file : ",
                                          "Obs data grid  : ",
                                          "Obs 2 data grid: ",
                                          "Obs 3 data grid: ",
                                          "Sensor grid    : ",
                                          "Obs data definitions: ",
                                          "Number of Obs data per cell: ",
                                          "Obs data base value: ",
                                          "Obs data scale value: ",
                                          "Sensor height definitions: ",
                                          "Error percent and floor: ",
                                          "Topo data definitions: ",
                                          "Topo type: ",
                                          "Topo offset: ",
                                          "Topo shift option: ",
                                          "Mag field: "};

// The coordinate transform places the stations too.
constexpr std::string_view transform_head = "[Coordinate transform]";
constexpr std::string_view comments_head = "[Comments]";

std::string_view line_at(std::string_view text, std::size_t start) {
  std::string_view line = text.substr(start);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The line that starts with `key` at the start of a line, without its line end.
std::optional<std::string_view> keyed_line(std::string_view text, std::string_view key) {
  for (std::size_t start = 0; start < text.size();) {
    const std::string_view line = line_at(text, start);
    if (line.starts_with(key)) return line;
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// The transform block, from its head to the comments; empty without one.
std::string_view transform_block(std::string_view text) {
  const std::size_t start = text.find(transform_head);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find(comments_head, start) - start);
}

// Whether two lines of a file key name one file by two names.
bool same_file(std::string_view key, std::optional<std::string_view> there,
               std::optional<std::string_view> here) {
  const bool names_file =
      key.find("file") != std::string_view::npos || key.find("grid") != std::string_view::npos;
  if (!there || !here || !names_file) return false;
  std::error_code unknown;
  return std::filesystem::equivalent(std::filesystem::path(there->substr(key.size())),
                                     std::filesystem::path(here->substr(key.size())), unknown);
}

std::string shown(std::optional<std::string_view> line) {
  return line ? "'" + std::string(*line) + "'" : std::string("no such line");
}

}  // namespace

std::string data_settings_difference(const std::filesystem::path& saved,
                                     const std::string& current) {
  std::error_code unknown;
  if (!std::filesystem::is_regular_file(saved, unknown)) return {};
  const std::string text = read_text_file(saved);
  const std::string lead = saved.string() + " holds ";
  for (const std::string_view key : data_keys) {
    const auto there = keyed_line(text, key);
    const auto here = keyed_line(current, key);
    if (there != here && !same_file(key, there, here))
      return lead + shown(there) + " where this definition gives " + shown(here);
  }
  if (transform_block(text) != transform_block(current))
    return lead + "another coordinate transform than this definition";
  return {};
}

}  // namespace ostrel::kestrel
