/*
 * Reads the georeference of an image's companion file, choosing a parser by the file's extension:
 * GeoTIFF tags for TIF and TIFF, a survey registration for EGB, MapInfo tables for TAB, GRF value
 * lists, and for anything else an ENVI header or a six-line world file. The text parsers read
 * through a Companion, which counts lines so that each refusal can name the file and the line. A
 * refusal comes back as a Failure inside the Result, while an exception is shown through the
 * prompt and gives an unset Georeference. Reading an EGB polyline also writes a "_baseline.dat"
 * table of its stations beside it.
 */
#include "kestrel/images/world_file_reader.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "failure/failure.h"
#include "fileio/byte_file.h"
#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"
#include "kestrel/images/geotiff_reader.h"
#include "kestrel/images/tiff_fields.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view world_file_action = "reading the world file";
constexpr std::string_view egb_action = "reading the egb baseline file";

// Both texts are upper-cased, so "Registration" matches "REGISTRATION".
bool contains_case_blind(std::string_view text, std::string_view word) {
  return upper_case(text).find(upper_case(word)) != std::string::npos;
}

// The companion being read: its name and the number of the line last read, for refusals.
struct Companion {
  TextFile& file;
  std::string name;
  int line = 0;

  std::string next_line() {
    // The count goes up before the read, so line is the 1-based number of the line just returned.
    ++line;
    return std::string(trim_blanks(read_text_line(file)));
  }
  // Returns the refusal "cannot read the georeference in 'name', line N: why".
  Failure refuse(std::string_view why, bool with_line = true) const {
    // Refusals about the file as a whole pass with_line false, which drops the line from the text
    // and passes 0 as the line.
    return Failure("cannot read the georeference in '" + name + "'" +
                       (with_line ? ", line " + integer_text(line) : std::string{}) + ": " +
                       std::string(why),
                   name, with_line ? line : 0);
  }
};

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Two numbers taken apart as the first token and the rest.
std::optional<std::pair<double, double>> two_numbers(std::string_view text) {
  // next_token takes the first token off rest, which then holds the second number's text.
  std::string_view rest = text;
  const std::string_view first = next_token(rest);
  const auto a = parse_number(first), b = parse_number(trim_blanks(rest));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

// from is moved past the closing parenthesis, so a second call on the same line finds the next
// pair.
std::optional<std::string_view> inside_parentheses(std::string_view text, std::size_t& from) {
  const std::size_t open = text.find('(', from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find(')', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  from = close + 1;
  return text.substr(open + 1, close - open - 1);
}

// A MapInfo raster table. Its control points' pixel positions lie on pixel corners (0, 0 is
// the top-left corner of the image), so the pixel whose centre they name is half a pixel
// less; they are kept unrounded.
Result<Georeference> read_tab(Companion& in) {
  Georeference g;
  struct Point {
    double x, y, column, row;
    int line;
  };
  std::vector<Point> points;
  while (!in.file.at_end()) {
    const std::string line = in.next_line();
    // A CoordSys line ends the points, even when its bounds hold parentheses.
    if (line.find("CoordSys") != std::string::npos) break;
    // Only the first four control points are taken; later ones are skipped.
    if (line.find('(') != std::string::npos && points.size() < 4) {
      std::size_t from = 0;
      // A line without a first pair gives "x", which is no number, so it is refused like a bad
      // pair.
      const auto xy = two_numbers(inside_parentheses(line, from).value_or("x"));
      if (!xy) return in.refuse("the control point " + in_quotes(line) + " has no x and y");
      const auto inner = inside_parentheses(line, from);
      const auto cr = inner ? two_numbers(*inner) : std::nullopt;
      if (!cr) return in.refuse("the control point " + in_quotes(line) + " has no pixel position");
      // A corner position of 10 becomes 9.5, the position of pixel 10's left half-edge in
      // pixel-centre terms.
      points.push_back({xy->first, xy->second, cr->first - 0.5, cr->second - 0.5, in.line});
    }
  }
  if (points.size() < 3)
    return in.refuse("it holds " + integer_text(static_cast<long long>(points.size())) +
                         " control points; 3 or 4 are needed",
                     false);
  // Extremes are tracked with the pixel position of the point that holds each, so column_1 goes
  // with the smallest x and row_1 with the smallest y.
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
  // Equal pixel positions at both ends would make the cell sizes below divide by zero.
  if (g.column_1 == g.column_2 || g.row_1 == g.row_2)
    return in.refuse("its control points do not span both axes of the image", false);
  // The image is drawn unturned: x must follow the column alone and y the row alone.
  const double x_cell = (g.x_last - g.x_first) / (g.column_2 - g.column_1);
  // The y cell is usually negative: rows 0 and 99 at y 1000 and 10 give (1000 - 10) / (0 - 99) =
  // -10.
  const double y_cell = (g.y_last - g.y_first) / (g.row_2 - g.row_1);
  for (const Point& p : points) {
    const double x_off = p.x - (g.x_first + (p.column - g.column_1) * x_cell);
    const double y_off = p.y - (g.y_first + (p.row - g.row_1) * y_cell);
    // The negated test also refuses a NaN offset; each point may lie off the fitted grid by at
    // most a thousandth of a cell.
    if (!(std::abs(x_off) <= 1.0e-3 * std::abs(x_cell)) ||
        !(std::abs(y_off) <= 1.0e-3 * std::abs(y_cell))) {
      // The refusal then names the line of the offending point, not the last line read.
      in.line = p.line;
      return in.refuse("the control points turn or skew the image, which cannot be shown");
    }
  }
  return g;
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
  // A carriage return and the line feed after it count as one line end; any other character after
  // a lone return is put back for the next read.
  if (c == '\r' && file.get() != '\n') file.unget();
  return std::string(trim_blanks(item));
}

std::string next_value(TextFile& file, int flag) {
  // When detect_carriage_returns gives 1 each value is a whole line; otherwise the values are
  // taken as comma-separated items.
  return flag == 1 ? std::string(trim_blanks(read_text_line(file))) : next_item(file);
}

Result<Georeference> read_grf(Companion& in) {
  Georeference g;
  const int flag = detect_carriage_returns(in.file);
  double values[5] = {};
  for (int i = 0; i < 5; ++i) {
    const std::string item = next_value(in.file, flag);
    // The first two values are read only to step past them and are never checked.
    if (i < 2) continue;
    const auto v = parse_number(item);
    if (!v)
      return in.refuse(
          "value " + integer_text(i + 1) + ", " + in_quotes(item) + ", is not a number", false);
    values[i] = *v;
  }
  // The third to fifth values give the top y and the two cell sizes, the y size negated; x_first
  // and y_first are left at 0.
  g.y_last = values[2];
  g.x_cell = values[3];
  g.y_cell = -values[4];
  g.x_first = 0;
  g.y_first = 0;
  return g;
}

// The fields of an ENVI list "{a, b, c}", each trimmed.
std::vector<std::string> list_fields(std::string_view list) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // When no comma is left, substr takes the rest of the list, so an empty list still gives one
    // empty field.
    fields.emplace_back(trim_blanks(list.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// An ENVI header. Its map info is a comma-separated list in braces: the projection's name
// (which may hold blanks), the reference pixel's column and row in file coordinates, where
// (1, 1) is the top-left corner of the first pixel, that position's x and y, the two cell
// sizes, and optional fields such as "rotation=".
Result<Georeference> read_envi(Companion& in) {
  Georeference g;
  std::string map_info;
  bool found = false;
  while (!in.file.at_end()) {
    std::string line = in.next_line();
    // Lines beginning with "!" are skipped, and the text after a "!" on any other line is dropped.
    if (line.empty() || line.front() == '!') continue;
    line = line.substr(0, line.find('!'));
    const std::string key = upper_case(line);
    const std::size_t equals = line.find('=');
    const std::string value = equals == std::string::npos ? std::string{} : line.substr(equals + 1);
    // The sizes are only checked for being numbers; their values are not kept.
    if ((key.starts_with("SAMPLES") || key.starts_with("LINES")) && !is_numeric(value))
      return in.refuse("the size " + in_quotes(line) + " is not a number");
    if (key.starts_with("MAP INFO")) {
      map_info = value;
      // A list may go on over further lines up to its closing brace.
      while (map_info.find('}') == std::string::npos && !in.file.at_end())
        map_info += " " + in.next_line();
      found = true;
      // Only the first map info is read.
      break;
    }
  }
  if (!found) return in.refuse("it holds no map info", false);
  const std::size_t open = map_info.find('{');
  if (open == std::string::npos) return in.refuse("the map info is not a list in braces");
  // Without a closing brace, close is npos and the list runs to the end of the text.
  const std::size_t close = map_info.find('}', open);
  const std::vector<std::string> fields =
      list_fields(std::string_view(map_info).substr(open + 1, close - open - 1));
  // meanings[i] names field i + 1; field 0 is the projection's name, and the message numbers
  // fields from 1, hence i + 2.
  static const char* const meanings[] = {"the reference pixel's column",
                                         "the reference pixel's row",
                                         "the reference x",
                                         "the reference y",
                                         "the x cell size",
                                         "the y cell size"};
  double v[6];
  for (int i = 0; i < 6; ++i) {
    // A missing field reads as empty, which parse_number refuses, so a short list is refused here.
    const std::string& field = i + 1 < int(fields.size()) ? fields[i + 1] : std::string{};
    const auto number = parse_number(field);
    if (!number)
      return in.refuse("map info field " + integer_text(i + 2) + " (" + meanings[i] + "), " +
                       in_quotes(field) + ", is not a number");
    v[i] = *number;
  }
  // Optional fields start at index 7; a rotation that is not 0, or one that gives no number, is
  // refused.
  for (std::size_t i = 7; i < fields.size(); ++i) {
    if (!upper_case(fields[i]).starts_with("ROTATION")) continue;
    const std::size_t equals = fields[i].find('=');
    const auto angle =
        parse_number(equals == std::string::npos ? std::string_view{}
                                                 : std::string_view(fields[i]).substr(equals + 1));
    if (!angle || *angle != 0)
      return in.refuse("the map info turns the image (" + fields[i] + "), which cannot be shown");
  }
  if (v[2] == 0 || v[3] == 0 || v[4] == 0 || v[5] == 0)
    return in.refuse("the map info gives a reference position or cell size of 0");
  g.x_cell = v[4];
  // The y cell is made negative whatever its sign in the file, because rows run downwards.
  g.y_cell = -std::abs(v[5]);
  // The reference lies at a corner position where (1, 1) is the first pixel's top-left corner, so
  // the first pixel's centre is at 1.5: reference column 1, x 500 and cell 10 give x_first 500 -
  // (1 - 1.5) * 10 = 505.
  g.x_first = v[2] - (v[0] - 1.5) * g.x_cell;
  g.y_last = v[3] - (v[1] - 1.5) * g.y_cell;
  return g;
}

// A world file: six numbers, one a line; the fifth and sixth are the centre of the top-left
// pixel. The second and third turn the image, which cannot be shown unless they are 0.
Result<Georeference> read_six_lines(Companion& in) {
  Georeference g;
  // read_other has already taken the first value, so the file is read again from its start and the
  // line count restarts.
  in.file.rewind();
  in.line = 0;
  double values[6] = {};
  int n = 0;
  while (n < 6 && !in.file.at_end()) {
    std::string line = in.next_line();
    // Blank lines are neither counted among the six numbers nor refused.
    if (line.empty()) continue;
    line = std::string(trim_blanks(std::string_view(line).substr(0, line.find('!'))));
    const auto v = parse_number(line);
    if (!v) return in.refuse(in_quotes(line) + " is not a number");
    values[n++] = *v;
  }
  if (n < 6)
    return in.refuse("it holds " + integer_text(n) + " of the 6 numbers of a world file", false);
  // The rotation terms are measured against the larger cell size, so a tiny rounding residue is
  // still accepted.
  const double scale = std::max(std::abs(values[0]), std::abs(values[3]));
  for (const int term : {1, 2})
    if (std::abs(values[term]) > 1.0e-9 * scale)
      return in.refuse("its rotation term " + general_text(values[term]) +
                           " turns the image, which cannot be shown",
                       false);
  g.x_cell = values[0];
  g.y_cell = values[3];
  g.x_first = values[4];
  g.y_last = values[5];
  return g;
}

Result<Georeference> read_other(Companion& in) {
  // Only the first value is read, to tell an ENVI header from a six-line world file; the line
  // count is set to 1 to match.
  const int flag = detect_carriage_returns(in.file);
  const std::string first = next_value(in.file, flag);
  in.line = 1;
  if (upper_case(first).starts_with("ENVI")) return read_envi(in);
  return read_six_lines(in);
}

// A registration that cannot be read (the prompt has said why) leaves the georeference
// unset.
Georeference read_egb(std::string_view companion, Prompt& prompt) {
  Georeference g;
  EgbRegistration r;
  const int status = read_egb_georeference(companion, r, prompt);
  // A registration without stations gives its two points as corners; otherwise a registration
  // whose two elevations differ by more than 0.1 becomes a profile, with distance along the line
  // as x and elevation as y.
  if (status == 0 && r.station_count < 1) {
    g.x_first = r.first_east, g.x_last = r.second_east;
    g.y_first = r.second_north, g.y_last = r.first_north;
  } else if (status == 0 && std::abs(r.first_elevation - r.second_elevation) > 0.1) {
    g.x_first = 0, g.x_last = r.line_length;
    g.y_first = r.second_elevation, g.y_last = r.first_elevation;
  }
  // No cell sizes are given here in any case.
  g.x_cell = 0, g.y_cell = 0;
  return g;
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

// Non-negative values get a leading space so that they line up with negative ones; the trailing
// space separates the columns.
std::string baseline_number(double v) { return (v >= 0 ? " " : "") + general_text(v) + " "; }

void write_baseline(std::string_view egb, const EgbRegistration& r) {
  // The last four characters are dropped, so "survey.egb" leads to "survey_baseline.dat"; a name
  // shorter than four characters gives an empty stem.
  const std::string name(egb.substr(0, egb.size() >= 4 ? egb.size() - 4 : 0));
  const fs::path path{name + "_baseline.dat"};
  if (fs::exists(path)) {
    // Only a baseline written here is replaced; a file that cannot be read stays.
    auto old = TextFile::open_if_readable(path);
    // A file counts as one written here only when its first line is this table's header.
    const bool ours = old && read_text_line(*old) == "Dist,East,North,Z";
    // The file is closed before it is removed.
    old.reset();
    if (ours) fs::remove(path);
  }
  // A file that was kept above blocks the write, so it is never overwritten.
  if (fs::exists(path)) return;
  std::string text = "Dist,East,North,Z\r\n";
  for (const EgbStation& s : r.stations)
    text += baseline_number(s.distance) + baseline_number(s.east) + baseline_number(s.north) +
            baseline_number(s.elevation) + "\r\n";
  // keep is called only after the whole text has been written.
  NewFile file(path);
  file.file().write(text.data(), text.size());
  file.keep();
}

}  // namespace

Result<Georeference> read_world_file(std::string_view companion, Prompt& prompt) {
  const fs::path path{std::string(companion)};
  std::error_code error;
  // A missing or non-regular companion gives an unset georeference and no failure; the error_code
  // keeps a filesystem error from throwing.
  if (companion.empty() || !fs::is_regular_file(path, error)) return Georeference{};
  // The extension is upper-cased without its dot; a file with no extension gives an empty string
  // and goes to read_other.
  const std::string e = upper_case(path.has_extension() ? path.extension().string().substr(1) : "");
  try {
    if (e == "TIF" || e == "TIFF") {
      const auto tags = read_geotiff_tags(GeoTiffMode::georeference, path);
      if (!tags) return tags.failure();
      const GeoTiffTags& t = *tags;
      // The TIFF is its own companion also when nothing lies beside it.
      if (!t.georeferenced)
        return Failure("cannot read the georeference in '" + path.string() + "': it holds no " +
                           describe_tag(tiff_tag::model_tiepoint) +
                           " and no companion file lies beside it",
                       path);
      Georeference g;
      g.x_first = t.x_first, g.x_last = t.x_last, g.x_cell = t.x_cell;
      g.column_1 = t.column_1, g.column_2 = t.column_2;
      g.y_first = t.y_first, g.y_last = t.y_last, g.y_cell = t.y_cell;
      g.row_1 = t.row_1, g.row_2 = t.row_2;
      g.floating_point = t.floating_point;
      g.null_value = t.null_value;
      g.minimum = t.minimum, g.maximum = t.maximum, g.mean = t.mean, g.deviation = t.deviation;
      return g;
    }
    if (e == "EGB") return read_egb(companion, prompt);
    auto file = TextFile::open_if_readable(path);
    // The throw is caught below, where the message is shown and an unset georeference is returned.
    if (!file) throw Failure("cannot open '" + path.string() + "'", path);
    Companion in{*file, path.string()};
    if (e == "TAB") return read_tab(in);
    if (e == "GRF") return read_grf(in);
    return read_other(in);
  } catch (const std::exception& failure) {
    show_error(prompt, world_file_action, failure.what());
    return Georeference{};
  }
}

int read_egb_georeference(std::string_view egb, EgbRegistration& r, Prompt& prompt) {
  // The registration is cleared first, so a -1 return leaves no values from an earlier call.
  r = EgbRegistration{};
  try {
    auto file = TextFile::open_if_readable(fs::path{std::string(egb)});
    if (!file) throw Failure("cannot open '" + std::string(egb) + "'", std::string(egb));
    std::vector<std::string> lines;
    while (!file->at_end()) lines.push_back(read_text_line(*file));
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

    // The line after the registration heading must hold "="; the text before it is the key that
    // selects a polyline, a TopLeft form or a plain pair of points.
    line = next();
    if (!line || line->find('=') == std::string::npos) return -1;
    const std::string key = line->substr(0, line->find('='));
    point_after_equals(*line, r.first_east, r.first_north, r.first_elevation);
    std::vector<EgbStation> vertices;
    if (key.find("Vertex") != std::string::npos) {
      vertices.push_back({1, r.first_east, r.first_north, 0, r.first_elevation});
      // In a polyline each vertex line is followed by one line that is skipped unread.
      next();
      std::size_t resume = 0;
      for (;;) {
        line = next();
        if (!line) return -1;
        if (contains_case_blind(*line, "REGISTRATION")) {
          // A heading met first sends the reading on from just after it; otherwise at goes back to
          // just after the last vertex, so the line skipped after it is read below as the second
          // point.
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
    // In the TopLeft form a third point's elevation replaces the second point's, and the
    // registration becomes exactly two stations.
    if (trim_blanks(key) == "TopLeft") {
      line = next();
      double unused_east = 0, unused_north = 0, elevation = 0;
      if (!line || !point_after_equals(*line, unused_east, unused_north, elevation)) return -1;
      r.second_elevation = elevation;
      vertices = {{1, r.first_east, r.first_north, 0, r.first_elevation},
                  {2, r.second_east, r.second_north, 0, r.second_elevation}};
      r.station_count = 2;
    }
    // The straight distance between the two points, replaced below by the summed length of a
    // polyline with more than two stations.
    r.line_length = std::hypot(r.second_east - r.first_east, r.second_north - r.first_north);
    if (r.station_count > 2) {
      double length = 0;
      r.stations = {vertices.front()};
      for (std::size_t i = 1; i < vertices.size(); ++i) {
        const double segment = std::hypot(vertices[i].east - vertices[i - 1].east,
                                          vertices[i].north - vertices[i - 1].north);
        length += segment;
        // Zero-length segments are dropped, so repeated vertices give no station: (0, 0), (3, 4),
        // (3, 4), (6, 8) give distances 5 and 10.
        if (segment > 0) {
          EgbStation s = vertices[i];
          s.distance = length;
          r.stations.push_back(s);
        }
      }
      r.line_length = length;
      r.station_count = static_cast<int>(r.stations.size());
      // Only such polylines get a baseline file.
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
