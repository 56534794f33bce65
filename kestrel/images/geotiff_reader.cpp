#include "kestrel/images/geotiff_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "common/text_line_reader.h"
#include "gridding/byte_file.h"
#include "gridding/geosoft_grid.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

// Tags the reader acts on.
constexpr std::uint16_t tag_width = 256, tag_length = 257, tag_bits = 258, tag_compression = 259,
                        tag_strip_offsets = 273, tag_orientation = 274, tag_samples = 277,
                        tag_rows_per_strip = 278, tag_strip_bytes = 279, tag_tile_width = 322,
                        tag_sample_format = 339, tag_pixel_scale = 33550, tag_tie_points = 33922,
                        tag_geo_keys = 34735, tag_geo_doubles = 34736, tag_geo_ascii = 34737,
                        tag_gdal_metadata = 42112, tag_gdal_nodata = 42113;
constexpr std::uint16_t key_raster_type = 1025;
constexpr int raster_pixel_is_area = 1;
constexpr float unset = -1.0e32f;
constexpr std::size_t metadata_window = 8192, metadata_stride = 4096;

// Bytes of one value of a TIFF field type; 0 for a type the reader does not know.
std::size_t type_size(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

// Whether an entry's values lie at its offset rather than in its last four bytes.
bool values_at_offset(std::uint16_t type, std::uint32_t count) {
  switch (type) {
    case 1:
    case 2:
    case 6:
      return count > 4;
    case 3:
    case 8:
      return count > 2;
    case 4:
    case 9:
    case 11:
      return count > 1;
    case 12:
      return true;
    default:
      return static_cast<std::uint64_t>(count) * type_size(type) > 4;
  }
}

struct Entry {
  std::uint16_t tag = 0, type = 0;
  std::uint32_t count = 0;
  std::uint64_t position = 0;  // where the values are in the file
};

// The open TIFF with its byte order; every read is checked against the file size.
class TiffFile {
 public:
  explicit TiffFile(const fs::path& path) : file_(path, gridding::ByteFile::Mode::read) {
    size_ = static_cast<std::uint64_t>(file_.size());
  }
  std::uint64_t size() const { return size_; }
  bool big_endian = false;

  bool fits(std::uint64_t offset, std::uint64_t bytes) const {
    return offset <= size_ && bytes <= size_ - offset;
  }
  void read(std::uint64_t offset, void* out, std::size_t bytes) {
    if (!fits(offset, bytes)) throw std::runtime_error("The file ends before its data");
    file_.read_at(static_cast<std::int64_t>(offset), out, bytes);
  }
  template <typename T>
  T value(std::uint64_t offset) {
    T v;
    read(offset, &v, sizeof v);
    return fix(v);
  }
  template <typename T>
  T fix(T v) const {
    if (big_endian) {
      unsigned char b[sizeof v];
      std::memcpy(b, &v, sizeof v);
      std::reverse(b, b + sizeof v);
      std::memcpy(&v, b, sizeof v);
    }
    return v;
  }

  // The entry's values as numbers (at most `limit` of them).
  std::vector<double> numbers(const Entry& e, std::uint32_t limit = 0xFFFFFFFFu) {
    const std::size_t size = type_size(e.type);
    const std::uint32_t n = std::min(e.count, limit);
    // The whole count must lie within the file, even when fewer values are taken.
    if (size == 0 || !fits(e.position, std::uint64_t(e.count) * size))
      throw std::runtime_error("A tag's values lie beyond the end of the file");
    std::vector<unsigned char> bytes(std::size_t(n) * size);
    read(e.position, bytes.data(), bytes.size());
    std::vector<double> out(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const unsigned char* p = bytes.data() + std::size_t(i) * size;
      out[i] = number_at(e.type, p);
    }
    return out;
  }
  double first_number(const Entry& e) {
    if (e.count < 1) throw std::runtime_error("A tag holds no value");
    return numbers(e, 1).front();
  }
  std::string text(const Entry& e) {
    if (type_size(e.type) != 1 || !fits(e.position, e.count))
      throw std::runtime_error("A text tag lies beyond the end of the file");
    std::string s(e.count, '\0');
    read(e.position, s.data(), s.size());
    return s.substr(0, s.find('\0'));
  }

 private:
  template <typename T>
  T load(const unsigned char* p) const {
    T v;
    std::memcpy(&v, p, sizeof v);
    return fix(v);
  }
  double number_at(std::uint16_t type, const unsigned char* p) const {
    switch (type) {
      case 1:
      case 2:
      case 7:
        return *p;
      case 6:
        return static_cast<std::int8_t>(*p);
      case 3:
        return load<std::uint16_t>(p);
      case 8:
        return load<std::int16_t>(p);
      case 4:
        return load<std::uint32_t>(p);
      case 9:
        return load<std::int32_t>(p);
      case 11:
        return load<float>(p);
      case 12:
        return load<double>(p);
      case 5: {
        const double d = load<std::uint32_t>(p + 4);
        return d == 0 ? 0.0 : load<std::uint32_t>(p) / d;
      }
      case 10: {
        const double d = load<std::int32_t>(p + 4);
        return d == 0 ? 0.0 : load<std::int32_t>(p) / d;
      }
      default:
        return 0.0;
    }
  }

  gridding::ByteFile file_;
  std::uint64_t size_ = 0;
};

// What the directory gives besides the outputs.
struct Directory {
  std::int64_t bits = 0, compression = 1, samples = 1, rows_per_strip = 0, sample_format = 1;
  std::optional<Entry> strip_offsets, strip_bytes;
  bool tiled = false;
  bool pixel_is_area = false;
  bool three_points = false;
  bool nodata_from_tag = false;
  std::uint64_t search_limit = 0;
  std::optional<std::uint64_t> metadata_position;
};

void one_tie_point(const std::vector<double>& t, GeoTiffTags& g) {
  if (g.y_cell > 0) g.y_cell = -g.y_cell;
  g.x_first = t[3] - (t[0] + 0.5) * g.x_cell;
  g.x_last = g.x_first + g.columns * g.x_cell;
  g.column_1 = 0, g.column_2 = g.columns - 1;
  g.y_last = t[4] - (t[1] + 0.5) * g.y_cell;
  g.y_first = g.y_last + g.rows * g.y_cell;
  g.row_1 = 0, g.row_2 = g.rows - 1;
  g.georeferenced = true;
}

// Three tie points: a vertical section along the line from the leftmost to the rightmost
// point, or (all elevations equal) nothing.
void three_tie_points(const std::vector<double>& t, GeoTiffTags& g) {
  std::size_t a = 0, b = 0;
  double i_low = t[0], i_high = t[0], j_low = t[1], j_high = t[1], z_low = t[5], z_high = t[5];
  for (std::size_t p = 1; p < 3; ++p) {
    const double* q = &t[p * 6];
    if (q[0] < i_low)
      i_low = q[0], a = p;
    else if (q[0] > i_high)
      i_high = q[0], b = p;
    if (q[1] < j_low)
      j_low = q[1];
    else if (q[1] > j_high)
      j_high = q[1];
    if (q[5] < z_low)
      z_low = q[5];
    else if (q[5] > z_high)
      z_high = q[5];
  }
  if (z_high == z_low || i_high == i_low || j_high == j_low) return;
  g.vertical_section = true;
  const double xa = t[a * 6 + 3], ya = t[a * 6 + 4], xb = t[b * 6 + 3], yb = t[b * 6 + 4];
  const double length = std::hypot(xb - xa, yb - ya);
  if (!(length > 0)) return;
  const double ue = (xb - xa) / length, un = (yb - ya) / length;
  g.x_cell = length / (i_high - i_low);
  g.y_cell = (z_high - z_low) / (j_high - j_low);
  if (std::abs(ue) < 0.01) {
    g.x_first = ya, g.x_last = yb;
  } else if (std::abs(un) < 0.01) {
    g.x_first = xa, g.x_last = xb;
  } else {
    g.x_first = -i_low * g.x_cell;
  }
  g.start_east = xa - i_low * ue * g.x_cell;
  g.start_north = ya - i_low * un * g.x_cell;
  g.end_east = g.start_east + g.columns * ue * g.x_cell;
  g.end_north = g.start_north + g.columns * un * g.x_cell;
  g.y_last = z_high + j_low * g.y_cell;
  g.y_first = g.y_last - g.rows * g.y_cell;
  g.column_1 = 0, g.column_2 = g.columns - 1, g.row_1 = 0, g.row_2 = g.rows - 1;
  if (g.y_cell > 0) g.y_cell = -g.y_cell;
  g.georeferenced = true;
}

void read_geo_keys(TiffFile& tiff, const Entry& e, Directory& d) {
  const std::vector<double> keys = tiff.numbers(e);
  if (keys.size() < 4) return;
  // The header's key count is trusted only as far as the entry holds keys (and never
  // converted when it is out of range or not a number).
  const std::size_t room = (keys.size() - 4) / 4;
  const double declared = keys[3];
  const std::size_t count = declared >= 0 && declared < static_cast<double>(room)
                                ? static_cast<std::size_t>(declared)
                                : room;
  for (std::size_t k = 0; k < count; ++k) {
    const double* key = &keys[4 + 4 * k];
    if (key[0] == key_raster_type && key[1] == 0) d.pixel_is_area = key[3] == raster_pixel_is_area;
  }
}

Directory read_directory(TiffFile& tiff, GeoTiffTags& g) {
  Directory d;
  const std::uint32_t first = tiff.value<std::uint32_t>(4);
  const std::uint16_t count = tiff.value<std::uint16_t>(first);
  if (!tiff.fits(first + 2ull, 12ull * count))
    throw std::runtime_error("The image directory runs beyond the end of the file");
  std::vector<double> tie_points;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = first + 2ull + 12ull * i;
    Entry e;
    e.tag = tiff.value<std::uint16_t>(at);
    if (e.tag == 0) break;
    e.type = tiff.value<std::uint16_t>(at + 2);
    e.count = tiff.value<std::uint32_t>(at + 4);
    e.position = values_at_offset(e.type, e.count) ? tiff.value<std::uint32_t>(at + 8) : at + 8;
    if ((e.tag == tag_pixel_scale || e.tag == tag_tie_points || e.tag == tag_geo_keys ||
         e.tag == tag_geo_doubles || e.tag == tag_geo_ascii) &&
        d.search_limit == 0)
      d.search_limit = e.position;
    switch (e.tag) {
      case tag_width:
        g.columns = static_cast<std::int32_t>(std::min(tiff.first_number(e), 2.0e9));
        break;
      case tag_length:
        g.rows = static_cast<std::int32_t>(std::min(tiff.first_number(e), 2.0e9));
        break;
      case tag_bits:
        d.bits = static_cast<std::int64_t>(tiff.first_number(e));
        break;
      case tag_compression:
        d.compression = static_cast<std::int64_t>(tiff.first_number(e));
        break;
      case tag_strip_offsets:
        d.strip_offsets = e;
        break;
      case tag_strip_bytes:
        d.strip_bytes = e;
        break;
      case tag_tile_width:
        d.tiled = true;
        break;
      case tag_orientation:
        if (tiff.first_number(e) != 1) throw std::domain_error("orientation");
        break;
      case tag_samples:
        d.samples = static_cast<std::int64_t>(tiff.first_number(e));
        break;
      case tag_rows_per_strip:
        d.rows_per_strip = static_cast<std::int64_t>(std::min(tiff.first_number(e), 4.0e9));
        break;
      case tag_sample_format:
        d.sample_format = static_cast<std::int64_t>(tiff.first_number(e));
        if (d.sample_format == 3) g.floating_point = true;
        break;
      case tag_pixel_scale: {
        const std::vector<double> s = tiff.numbers(e, 2);
        if (s.size() >= 1) g.x_cell = s[0];
        if (s.size() >= 2) g.y_cell = s[1];
        break;
      }
      case tag_tie_points:
        if (e.count >= 6) {
          tie_points = tiff.numbers(e, e.count == 18 ? 18 : 6);
          d.three_points = e.count == 18;
        }
        break;
      case tag_geo_keys:
        read_geo_keys(tiff, e, d);
        break;
      case tag_gdal_metadata:
        if (!tiff.fits(e.position, e.count))
          throw std::runtime_error("The GDAL metadata lies beyond the end of the file");
        d.metadata_position = e.position;
        break;
      case tag_gdal_nodata:
        if (const auto v = parse_number(trim_blanks(tiff.text(e)))) {
          g.null_value = static_cast<float>(*v);
          d.nodata_from_tag = true;
        }
        break;
      default:
        break;
    }
  }
  if (!tie_points.empty()) {
    if (d.three_points)
      three_tie_points(tie_points, g);
    else
      one_tie_point(tie_points, g);
  }
  return d;
}

void centre_extents(const Directory& d, GeoTiffTags& g) {
  if (d.pixel_is_area) {
    g.x_first += g.x_cell / 2, g.x_last -= g.x_cell / 2;
    g.y_first += g.y_cell / 2, g.y_last -= g.y_cell / 2;
  }
  if (g.x_cell != 0 && g.y_cell != 0) {
    g.x_first += g.x_cell / 2;
    g.x_last = g.x_first + (g.columns - 1) * g.x_cell;
    g.y_first += std::abs(g.y_cell) / 2;
    g.y_last = g.y_first + (g.rows - 1) * std::abs(g.y_cell);
  }
}

// Position of "<GDAL" searched in overlapping windows up to the limit.
std::optional<std::uint64_t> search_metadata(TiffFile& tiff, std::uint64_t limit) {
  limit = std::min(limit, tiff.size());
  std::string window(metadata_window, '\0');
  for (std::uint64_t start = 0; start < limit; start += metadata_stride) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(metadata_window, tiff.size() - start));
    tiff.read(start, window.data(), n);
    const std::size_t found = std::string_view(window.data(), n).find("<GDAL");
    if (found != std::string_view::npos && start + found < limit) return start + found;
  }
  return std::nullopt;
}

void read_metadata(TiffFile& tiff, const fs::path& path, Directory& d, GeoTiffTags& g) {
  std::optional<std::uint64_t> at = d.metadata_position;
  if (!at) at = search_metadata(tiff, d.search_limit);
  if (!at || *at >= tiff.size()) return;
  TextFile text(path);
  text.seek(*at);
  if (read_text_line(text).find("<GDALMetadata>") == std::string::npos) return;
  while (!text.at_end()) {
    const std::string line = read_text_line(text);
    const std::size_t close = line.find("</GDALMetadata>");
    if (close != std::string::npos) {
      // GDAL may leave the no-data text right after the metadata.
      if (!d.nodata_from_tag) {
        std::string nodata;
        for (std::uint64_t p = text.position(); p < d.search_limit && p < tiff.size(); ++p) {
          char c = 0;
          tiff.read(p, &c, 1);
          if (static_cast<unsigned char>(c) <= ' ') break;
          nodata.push_back(c);
        }
        const auto v = parse_number(nodata);
        g.null_value = v ? static_cast<float>(*v) : -32767.0f;
      }
      return;
    }
    const std::size_t gt = line.find('>');
    if (gt == std::string::npos || line.size() < gt + 1 + 7) continue;
    const auto value =
        parse_number(trim_blanks(std::string_view(line).substr(gt + 1, line.size() - gt - 1 - 7)));
    if (!value) continue;
    const float v = static_cast<float>(*value);
    if (line.find("STATISTICS_MAXIMUM") != std::string::npos)
      g.maximum = v;
    else if (line.find("STATISTICS_MINIMUM") != std::string::npos)
      g.minimum = v;
    else if (line.find("STATISTICS_MEAN") != std::string::npos)
      g.mean = v;
    else if (line.find("STATISTICS_STDDEV") != std::string::npos)
      g.deviation = v;
  }
}

std::string crd_number(double value) { return right_justify_text(format_number(value, "0.0"), 12); }

void write_station_file(const fs::path& tiff, const GeoTiffTags& g) {
  fs::path crd = tiff;
  crd.replace_extension(".crd");
  if (fs::exists(crd)) return;
  std::string text = "     Station        Depth         East        North\r\n";
  text += crd_number(g.x_first) + " " + crd_number(g.y_last) + " " + crd_number(g.start_east) +
          " " + crd_number(g.start_north) + "\r\n";
  text += crd_number(g.x_last) + " " + crd_number(g.y_last) + " " + crd_number(g.end_east) + " " +
          crd_number(g.end_north) + "\r\n";
  text += " 0 1\r\n";
  gridding::NewFile file(crd);
  file.file().write(text.data(), text.size());
  file.keep();
}

// Writes the float samples strip by strip as a grid, bottom row first; returns false
// when the strips are not what the conversion takes.
bool write_samples(TiffFile& tiff, const Directory& d, const GeoTiffTags& g, const fs::path& grid) {
  if (d.compression != 1 || d.bits != 32 || d.samples != 1 || d.tiled || d.sample_format != 3 ||
      !d.strip_offsets || !d.strip_bytes)
    return false;
  const std::uint64_t columns = static_cast<std::uint64_t>(g.columns);
  const std::uint64_t rows = static_cast<std::uint64_t>(g.rows);
  const std::uint64_t row_bytes = columns * 4;
  // Every row must lie within the file, so sizes beyond the file are refused here.
  if (row_bytes > tiff.size() || rows > tiff.size() / std::max<std::uint64_t>(row_bytes, 1))
    return false;
  const std::uint64_t per_strip =
      d.rows_per_strip <= 0 ? rows : std::min<std::uint64_t>(std::uint64_t(d.rows_per_strip), rows);
  const std::uint64_t strips = (rows + per_strip - 1) / per_strip;
  if (d.strip_offsets->count < strips || d.strip_bytes->count < strips) return false;
  const std::vector<double> offsets =
      tiff.numbers(*d.strip_offsets, static_cast<std::uint32_t>(strips));
  const std::vector<double> lengths =
      tiff.numbers(*d.strip_bytes, static_cast<std::uint32_t>(strips));
  for (std::uint64_t s = 0; s < strips; ++s) {
    const std::uint64_t in_strip = std::min(per_strip, rows - s * per_strip);
    if (lengths[s] < double(in_strip * row_bytes) || offsets[s] < 0 ||
        !tiff.fits(static_cast<std::uint64_t>(offsets[s]), in_strip * row_bytes))
      return false;
  }

  const float null_value = g.null_value;
  const bool has_null = null_value > -1.0e30f;
  gridding::GridHeader header;
  header.columns = g.columns;
  header.rows = g.rows;
  header.orientation = 1;
  header.column_spacing = g.x_cell;
  header.row_spacing = std::abs(g.y_cell);
  header.x0 = g.x_first;
  header.y0 = g.y_first;
  gridding::GridRange range = gridding::empty_grid_range;
  bool any = false;
  std::int64_t valid = std::int64_t(columns * rows);

  gridding::NewFile out(grid);
  std::vector<float> row(columns);
  for (std::uint64_t r = 0; r < rows; ++r) {
    const std::uint64_t s = r / per_strip;
    const std::uint64_t at =
        static_cast<std::uint64_t>(offsets[s]) + (r - s * per_strip) * row_bytes;
    tiff.read(at, row.data(), row_bytes);
    for (float& v : row) {
      v = tiff.fix(v);
      if (!std::isfinite(v) || v <= gridding::empty_node_limit ||
          (has_null && std::abs(double(v) - double(null_value)) <= 0.1)) {
        --valid;
        v = gridding::grid_dummy;
        continue;
      }
      range = any ? gridding::GridRange{std::min(range.minimum, v), std::max(range.maximum, v)}
                  : gridding::GridRange{v, v};
      any = true;
    }
    out.file().write_at(
        gridding::grid_row_offset(std::int64_t(rows - 1 - r), std::int64_t(row_bytes)), row.data(),
        row_bytes);
  }
  header.minimum = range.minimum;
  header.maximum = range.maximum;
  if (g.maximum > g.minimum) {
    // The statistics GDAL recorded replace the range; the variance is the deviation squared.
    header.minimum = g.minimum;
    header.maximum = g.maximum;
    header.median = g.mean;
    header.mean = g.mean;
    header.variance = double(g.deviation) * double(g.deviation);
    gridding::write_grid_header(out.file(), header);
    const std::int32_t count = static_cast<std::int32_t>(valid);
    out.file().write_at(156, &count, sizeof count);
  } else {
    gridding::write_grid_header(out.file(), header);
  }
  out.keep();
  return true;
}

}  // namespace

int read_geotiff_tags(GeoTiffMode mode, const fs::path& path, GeoTiffTags& g, Prompt& prompt,
                      const fs::path& grid_name) {
  g = GeoTiffTags{};
  try {
    TiffFile tiff(path);
    char order[2] = {};
    if (tiff.size() < 8) return -1;
    tiff.read(0, order, 2);
    if (order[0] == 'M' && order[1] == 'M')
      tiff.big_endian = true;
    else if (!(order[0] == 'I' && order[1] == 'I'))
      return -1;
    if (tiff.value<std::uint16_t>(2) != 42) return -1;
    Directory d;
    try {
      d = read_directory(tiff, g);
    } catch (const std::domain_error&) {
      return -1;  // an orientation other than top-left
    }
    if (g.columns <= 0 || g.rows <= 0 || d.bits <= 0) return -1;
    centre_extents(d, g);
    read_metadata(tiff, path, d, g);
    if (mode == GeoTiffMode::georeference) return 0;
    if (!g.floating_point || grid_name.empty()) return -1;
    if (d.three_points) write_station_file(path, g);
    return write_samples(tiff, d, g, grid_name) ? 0 : -1;
  } catch (const std::exception& error) {
    prompt.show_message(error.what());
    return -1;
  }
}

}  // namespace ostrel::images
