#include "kestrel/images/world_file_reader.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "common/text_line_reader.h"
#include "common/tokenizer.h"
#include "gridding/byte_file.h"
#include "kestrel/images/geotiff_reader.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view world_file_action = "reading the world file";
constexpr std::string_view egb_action = "reading the egb baseline file";

bool contains_case_blind(std::string_view text, std::string_view word) {
  return upper_case(text).find(upper_case(word)) != std::string::npos;
}

// Two numbers taken apart as the first token and the rest.
std::optional<std::pair<double, double>> two_numbers(std::string_view text) {
  std::string_view rest = text;
  const std::string_view first = next_token(rest);
  const auto a = parse_number(first), b = parse_number(trim_blanks(rest));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

std::optional<std::string_view> inside_parentheses(std::string_view text, std::size_t& from) {
  const std::size_t open = text.find('(', from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find(')', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  from = close + 1;
  return text.substr(open + 1, close - open - 1);
}

int read_tab(TextFile& file, Georeference& g) {
  struct Point {
    double x, y, column, row;
  };
  std::vector<Point> points;
  while (!file.at_end()) {
    const std::string line(trim_blanks(read_text_line(file)));
    if (line.find('(') != std::string::npos && points.size() < 4) {
      std::size_t from = 0;
      const auto xy = two_numbers(inside_parentheses(line, from).value_or("x"));
      if (!xy) return -1;
      Point p{xy->first, xy->second, 0, 0};
      if (const auto inner = inside_parentheses(line, from))
        if (const auto cr = two_numbers(*inner))
          p.column = std::nearbyint(cr->first), p.row = std::nearbyint(cr->second);
      points.push_back(p);
    } else if (line.find("CoordSys") != std::string::npos) {
      break;
    }
  }
  if (points.size() >= 3) {
    g.x_first = g.x_last = points[0].x;
    g.column_1 = g.column_2 = points[0].column;
    g.y_first = g.y_last = points[0].y;
    g.row_1 = g.row_2 = points[0].row;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Point& p = points[i];
      if (p.x < g.x_first)
        g.x_first = p.x, g.column_1 = p.column;
      else if (p.x > g.x_last)
        g.x_last = p.x, g.column_2 = p.column;
      if (p.y < g.y_first)
        g.y_first = p.y, g.row_1 = p.row;
      else if (p.y > g.y_last)
        g.y_last = p.y, g.row_2 = p.row;
    }
  }
  if (g.x_first < unset_limit || g.x_last < unset_limit || g.y_first < unset_limit) return -1;
  if (g.x_first > g.x_last) std::swap(g.x_first, g.x_last), std::swap(g.column_1, g.column_2);
  if (g.y_first > g.y_last) std::swap(g.y_first, g.y_last), std::swap(g.row_1, g.row_2);
  return 0;
}

// The next item as the platform's delimited input takes it: up to a comma or a line end.
std::string next_item(TextFile& file) {
  std::string item;
  int c = file.get();
  while (c == ' ' || c == '\t') c = file.get();
  while (c >= 0 && c != ',' && c != '\r' && c != '\n') {
    item.push_back(static_cast<char>(c));
    c = file.get();
  }
  if (c == '\r' && file.get() != '\n') file.unget();
  return std::string(trim_blanks(item));
}

std::string next_value(TextFile& file, int flag) {
  return flag == 1 ? std::string(trim_blanks(read_text_line(file))) : next_item(file);
}

int read_grf(TextFile& file, Georeference& g) {
  const int flag = detect_carriage_returns(file);
  next_value(file, flag);
  next_value(file, flag);
  g.y_last = leading_value(next_value(file, flag));
  g.x_cell = leading_value(next_value(file, flag));
  g.y_cell = -leading_value(next_value(file, flag));
  g.x_first = 0;
  g.y_first = 0;
  return 0;
}

int read_envi(TextFile& file, Georeference& g) {
  std::string map_info;
  bool found = false;
  while (!file.at_end()) {
    std::string line(trim_blanks(read_text_line(file)));
    if (line.empty() || line.front() == '!') continue;
    line = upper_case(line.substr(0, line.find('!')));
    const std::size_t equals = line.find('=');
    const std::string value = equals == std::string::npos ? std::string{} : line.substr(equals + 1);
    if ((line.starts_with("SAMPLES") || line.starts_with("LINES")) && !is_numeric(value)) return -1;
    if (line.starts_with("MAP INFO")) {
      map_info = value;
      found = true;
      break;
    }
  }
  if (!found) return -1;
  const std::size_t brace = map_info.find('{');
  std::string_view rest = brace == std::string::npos ? std::string_view{}
                                                     : std::string_view(map_info).substr(brace + 1);
  next_token(rest);
  double v[6];
  for (double& value : v) {
    const auto number = parse_number(next_token(rest));
    if (!number) return -1;
    value = *number;
  }
  const double column = std::nearbyint(v[0]), row = std::nearbyint(v[1]);
  g.x_first = v[2], g.y_last = v[3], g.x_cell = v[4], g.y_cell = v[5];
  if (g.x_first < unset_limit || g.y_last < unset_limit || g.x_first == 0 || g.y_last == 0 ||
      g.x_cell == 0 || g.y_cell == 0)
    return -1;
  g.y_cell = -std::abs(g.y_cell);
  g.x_first = g.x_first - (column - 1) * g.x_cell;
  g.y_last = g.y_last - (row - 1) * g.y_cell;
  return 0;
}

int read_six_lines(TextFile& file, Georeference& g) {
  file.rewind();
  double values[6] = {};
  int n = 0;
  while (n < 6 && !file.at_end()) {
    std::string line(trim_blanks(read_text_line(file)));
    if (line.empty()) continue;
    if (n == 0 || n >= 3) line = line.substr(0, line.find('!'));
    values[n++] = leading_value(line);
  }
  g.x_cell = values[0];
  g.y_cell = values[3];
  g.x_first = values[4];
  g.y_last = values[5];
  return 0;
}

int read_other(TextFile& file, Georeference& g) {
  const int flag = detect_carriage_returns(file);
  const std::string first = next_value(file, flag);
  if (upper_case(first).starts_with("ENVI")) return read_envi(file, g);
  return read_six_lines(file, g);
}

int read_egb(std::string_view companion, Georeference& g, Prompt& prompt) {
  EgbRegistration r;
  const int status = read_egb_georeference(companion, r, prompt);
  if (status == 0 && r.station_count < 1) {
    g.x_first = r.first_east, g.x_last = r.second_east;
    g.y_first = r.second_north, g.y_last = r.first_north;
  } else if (status == 0 && std::abs(r.first_elevation - r.second_elevation) > 0.1) {
    g.x_first = 0, g.x_last = r.line_length;
    g.y_first = r.second_elevation, g.y_last = r.first_elevation;
  }
  g.x_cell = 0, g.y_cell = 0;
  return status;
}

// The three numbers after a line's "=".
bool point_after_equals(std::string_view line, double& east, double& north, double& elevation) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view rest = line.substr(equals + 1);
  east = leading_value(next_token(rest));
  north = leading_value(next_token(rest));
  elevation = leading_value(next_token(rest));
  return true;
}

std::string baseline_number(double v) { return (v >= 0 ? " " : "") + general_text(v) + " "; }

void write_baseline(std::string_view egb, const EgbRegistration& r) {
  const std::string name(egb.substr(0, egb.size() >= 4 ? egb.size() - 4 : 0));
  const fs::path path{name + "_baseline.dat"};
  if (fs::exists(path)) {
    TextFile old(path);
    const bool ours = read_text_line(old) == "Dist,East,North,Z";
    old = TextFile{};
    if (ours) fs::remove(path);
  }
  if (fs::exists(path)) return;
  std::string text = "Dist,East,North,Z\r\n";
  for (const EgbStation& s : r.stations)
    text += baseline_number(s.distance) + baseline_number(s.east) + baseline_number(s.north) +
            baseline_number(s.elevation) + "\r\n";
  gridding::NewFile file(path);
  file.file().write(text.data(), text.size());
  file.keep();
}

}  // namespace

int read_world_file(std::string_view companion, Georeference& g, Prompt& prompt) {
  const fs::path path{std::string(companion)};
  std::error_code error;
  if (companion.empty() || !fs::is_regular_file(path, error)) return -1;
  g = Georeference{};
  const std::string e = upper_case(path.has_extension() ? path.extension().string().substr(1) : "");
  try {
    if (e == "TIF" || e == "TIFF") {
      GeoTiffTags t;
      const int status = read_geotiff_tags(GeoTiffMode::georeference, path, t, prompt);
      g.x_first = t.x_first, g.x_last = t.x_last, g.x_cell = t.x_cell;
      g.column_1 = t.column_1, g.column_2 = t.column_2;
      g.y_first = t.y_first, g.y_last = t.y_last, g.y_cell = t.y_cell;
      g.row_1 = t.row_1, g.row_2 = t.row_2;
      g.floating_point = t.floating_point;
      g.null_value = t.null_value;
      g.minimum = t.minimum, g.maximum = t.maximum, g.mean = t.mean, g.deviation = t.deviation;
      return status;
    }
    if (e == "EGB") return read_egb(companion, g, prompt);
    TextFile file(path);
    if (!file.is_open()) throw std::runtime_error("cannot open '" + path.string() + "'");
    if (e == "TAB") return read_tab(file, g);
    if (e == "GRF") return read_grf(file, g);
    return read_other(file, g);
  } catch (const std::exception& failure) {
    show_error(prompt, world_file_action, failure.what());
    return -1;
  }
}

int read_egb_georeference(std::string_view egb, EgbRegistration& r, Prompt& prompt) {
  r = EgbRegistration{};
  try {
    TextFile file{fs::path{std::string(egb)}};
    if (!file.is_open()) throw std::runtime_error("cannot open '" + std::string(egb) + "'");
    std::vector<std::string> lines;
    while (!file.at_end()) lines.push_back(read_text_line(file));
    std::size_t at = 0;
    const auto next = [&]() -> std::optional<std::string> {
      if (at >= lines.size()) return std::nullopt;
      return lines[at++];
    };
    std::optional<std::string> line = next();
    while (line && trim_blanks(*line).empty()) line = next();
    if (!line || !contains_case_blind(*line, "GEOREFERENCEIMAGE")) return -1;
    do line = next();
    while (line && !contains_case_blind(*line, "REGISTRATION"));
    if (!line) return -1;

    line = next();
    if (!line || line->find('=') == std::string::npos) return -1;
    const std::string key = line->substr(0, line->find('='));
    point_after_equals(*line, r.first_east, r.first_north, r.first_elevation);
    std::vector<EgbStation> vertices;
    if (key.find("Vertex") != std::string::npos) {
      vertices.push_back({1, r.first_east, r.first_north, 0, r.first_elevation});
      next();
      std::size_t resume = 0;
      for (;;) {
        line = next();
        if (!line) return -1;
        if (contains_case_blind(*line, "REGISTRATION")) {
          if (resume == 0) resume = at;
          break;
        }
        EgbStation s;
        s.index = static_cast<int>(vertices.size()) + 1;
        point_after_equals(*line, s.east, s.north, s.elevation);
        vertices.push_back(s);
        resume = at;
        next();
      }
      at = resume;
    }
    r.station_count = static_cast<int>(vertices.size());
    line = next();
    if (!line || !point_after_equals(*line, r.second_east, r.second_north, r.second_elevation))
      return -1;
    if (trim_blanks(key) == "TopLeft") {
      line = next();
      double unused_east = 0, unused_north = 0, elevation = 0;
      if (!line || !point_after_equals(*line, unused_east, unused_north, elevation)) return -1;
      r.second_elevation = elevation;
      vertices = {{1, r.first_east, r.first_north, 0, r.first_elevation},
                  {2, r.second_east, r.second_north, 0, r.second_elevation}};
      r.station_count = 2;
    }
    r.line_length = std::hypot(r.second_east - r.first_east, r.second_north - r.first_north);
    if (r.station_count > 2) {
      double length = 0;
      r.stations = {vertices.front()};
      for (std::size_t i = 1; i < vertices.size(); ++i) {
        const double segment = std::hypot(vertices[i].east - vertices[i - 1].east,
                                          vertices[i].north - vertices[i - 1].north);
        length += segment;
        if (segment > 0) {
          EgbStation s = vertices[i];
          s.distance = length;
          r.stations.push_back(s);
        }
      }
      r.line_length = length;
      r.station_count = static_cast<int>(r.stations.size());
      write_baseline(egb, r);
    } else {
      r.stations = vertices;
    }
    return 0;
  } catch (const std::exception& failure) {
    show_error(prompt, egb_action, failure.what());
    return -1;
  }
}

}  // namespace ostrel::images
