/*
 * Reads the first image directory of a classic TIFF, checking every offset and count against the
 * file size. Its pixel scale, tie points or transformation matrix, GeoTIFF raster type, GDAL
 * metadata and no-data tag become GeoTiffTags. read_geotiff_tags checks the header, then calls
 * read_directory, centre_extents and read_metadata in that order, and in georeference mode it
 * returns there. Otherwise it requires georeferenced float samples, writes a station file for
 * three tie points and converts the strips into a grid through write_samples. Any exception thrown
 * on the way becomes a Failure result that names the file.
 */
#include "kestrel/images/geotiff_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/number_format.h"
#include "common/size_limits.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "fileio/byte_file.h"
#include "fileio/text_file.h"
#include "fileio/text_line_reader.h"
#include "gridding/geosoft_grid.h"
#include "kestrel/images/float_samples.h"
#include "kestrel/images/tiff_fields.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

using namespace tiff_tag;

constexpr std::uint16_t key_raster_type = 1025;
constexpr int raster_pixel_is_point = 2;
// search_metadata reads 8192-byte windows every 4096 bytes, so a "<GDAL" cut off by one window's
// end lies whole in the next window.
constexpr std::size_t metadata_window = 8192, metadata_stride = 4096;
// block_rows is 262144 / row_bytes, so a row of 1000 columns (4000 bytes) gives 65 rows per block.
constexpr std::uint64_t block_bytes = 1 << 18;  // rows converted at a time: cache-sized

// Whether an entry's values lie at its offset rather than in its last four bytes.
bool values_at_offset(std::uint16_t type, std::uint32_t count) {
  // Values are inline when they fit the four value bytes: up to four one-byte values, two shorts,
  // or one long or float. A double never fits.
  switch (static_cast<TiffType>(type)) {
    case TiffType::byte:
    case TiffType::ascii:
    case TiffType::signed_byte:
      return count > 4;
    case TiffType::short_integer:
    case TiffType::signed_short:
      return count > 2;
    case TiffType::long_integer:
    case TiffType::signed_long:
    case TiffType::single_float:
      return count > 1;
    case TiffType::double_float:
      return true;
    default:
      // For any other type the count times the size decides; a type of size 0 stays inline.
      return static_cast<std::uint64_t>(count) * tiff_type_size(type) > 4;
  }
}

// One directory entry; position is already resolved, either to the entry's value field or to the
// offset stored there.
struct Entry {
  std::uint16_t tag = 0, type = 0;
  std::uint32_t count = 0;
  std::uint64_t position = 0;  // where the values are in the file
};

// The open TIFF with its byte order; every read is checked against the file size.
class TiffFile {
 public:
  // The size is taken once at opening, and every later fits() test uses it.
  explicit TiffFile(const fs::path& path) : file_(path, ByteFile::Mode::read) {
    size_ = static_cast<std::uint64_t>(file_.size());
  }
  std::uint64_t size() const { return size_; }
  bool big_endian = false;

  bool fits(std::uint64_t offset, std::uint64_t bytes) const {
    // offset is tested first, so size_ - offset cannot wrap and offset + bytes is never formed.
    return offset <= size_ && bytes <= size_ - offset;
  }
  void read(std::uint64_t offset, void* out, std::size_t bytes) {
    if (!fits(offset, bytes))
      throw Failure("the file ends at byte " + integer_text(static_cast<long long>(size_)) +
                    ", before its data at byte " + integer_text(static_cast<long long>(offset)));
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
    const std::size_t size = tiff_type_size(e.type);
    // limit caps how many values are converted; first_number passes 1.
    const std::uint32_t n = std::min(e.count, limit);
    if (size == 0)
      throw Failure(describe_tag(e.tag) + " has " + describe_type(e.type) +
                    ", which holds no number");
    // The whole count must lie within the file, even when fewer values are taken.
    if (!fits(e.position, std::uint64_t(e.count) * size))
      throw Failure(describe_tag(e.tag) + ": its " + integer_text(e.count) + " values of " +
                    describe_type(e.type) + " lie beyond the end of the file");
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
    if (e.count < 1) throw Failure(describe_tag(e.tag) + " holds no value");
    return numbers(e, 1).front();
  }
  // Only one-byte types are read as text. The result stops at the first NUL, and an entry without
  // a NUL keeps all count bytes.
  std::string text(const Entry& e) {
    if (tiff_type_size(e.type) != 1)
      throw Failure(describe_tag(e.tag) + " has " + describe_type(e.type) + ", not a text");
    if (!fits(e.position, e.count))
      throw Failure(describe_tag(e.tag) + ": its text lies beyond the end of the file");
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
  // Rationals are a numerator over a denominator taken from two 32-bit words, and give 0 when the
  // denominator is 0; an unlisted type gives 0.
  double number_at(std::uint16_t type, const unsigned char* p) const {
    switch (static_cast<TiffType>(type)) {
      case TiffType::byte:
      case TiffType::ascii:
      case TiffType::undefined:
        return *p;
      case TiffType::signed_byte:
        return static_cast<std::int8_t>(*p);
      case TiffType::short_integer:
        return load<std::uint16_t>(p);
      case TiffType::signed_short:
        return load<std::int16_t>(p);
      case TiffType::long_integer:
        return load<std::uint32_t>(p);
      case TiffType::signed_long:
        return load<std::int32_t>(p);
      case TiffType::single_float:
        return load<float>(p);
      case TiffType::double_float:
        return load<double>(p);
      case TiffType::rational: {
        const double d = load<std::uint32_t>(p + 4);
        return d == 0 ? 0.0 : load<std::uint32_t>(p) / d;
      }
      case TiffType::signed_rational: {
        const double d = load<std::int32_t>(p + 4);
        return d == 0 ? 0.0 : load<std::int32_t>(p) / d;
      }
    }
    return 0.0;
  }

  ByteFile file_;
  std::uint64_t size_ = 0;
};

// What the directory gives besides the outputs.
struct Directory {
  // These are the defaults for omitted tags: no compression (1), one sample and sample format 1. A
  // rows_per_strip of 0 means one strip holding every row.
  std::int64_t bits = 0, compression = 1, samples = 1, rows_per_strip = 0, sample_format = 1;
  // Kept as entries; their values are read only when the samples are converted.
  std::optional<Entry> strip_offsets, strip_bytes;
  bool tiled = false;
  // GeoTIFF's default raster type; only key 1025 = 2 (RasterPixelIsPoint) puts the tie
  // point on a pixel's centre.
  bool pixel_is_area = true;
  // Set only by a tie point entry of exactly 18 values.
  bool three_points = false;
  // A parsed no-data tag keeps read_metadata from taking the text after the metadata as the
  // no-data value.
  bool nodata_from_tag = false;
  // Position of the values of the first georeference tag met; the metadata search and the no-data
  // scan stop before it, and 0 means none was met.
  std::uint64_t search_limit = 0;
  std::optional<std::uint64_t> metadata_position;
};

// The point maps pixel (t[0], t[1]) to (t[3], t[4]), and y_cell is made negative so that y_first
// lands south. Example: tie (0, 0) at x 1000 with x_cell 10 and 100 columns gives x_first = 1000 -
// 5 = 995 and x_last = 1995.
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
  // a and b index the points with the least and greatest column. Because of the else-if, a point
  // that sets a new low is not also tested as a new high.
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
  // Equal elevations, columns or rows give no section and leave g unchanged.
  if (z_high == z_low || i_high == i_low || j_high == j_low) return;
  g.vertical_section = true;
  const double xa = t[a * 6 + 3], ya = t[a * 6 + 4], xb = t[b * 6 + 3], yb = t[b * 6 + 4];
  const double length = std::hypot(xb - xa, yb - ya);
  // Coincident ends, or a NaN length, return with vertical_section set but without a georeference.
  if (!(length > 0)) return;
  // Unit direction of the line, as east and north components.
  const double ue = (xb - xa) / length, un = (yb - ya) / length;
  g.x_cell = length / (i_high - i_low);
  g.y_cell = (z_high - z_low) / (j_high - j_low);
  // A line running almost north-south (east component under 0.01) takes norths as the section's x,
  // and a line running almost east-west takes easts. Otherwise x is the distance along the line,
  // which is 0 at point a's column, so column 0 lies at -i_low * x_cell.
  if (std::abs(ue) < 0.01) {
    g.x_first = ya, g.x_last = yb;
  } else if (std::abs(un) < 0.01) {
    g.x_first = xa, g.x_last = xb;
  } else {
    g.x_first = -i_low * g.x_cell;
  }
  // Map position of pixel column 0 on the line, and of the end reached columns cells further
  // along.
  g.start_east = xa - i_low * ue * g.x_cell;
  g.start_north = ya - i_low * un * g.x_cell;
  g.end_east = g.start_east + g.columns * ue * g.x_cell;
  g.end_north = g.start_north + g.columns * un * g.x_cell;
  // Elevations run down the rows: y_last is row 0's level and y_first lies rows cells lower.
  g.y_last = z_high + j_low * g.y_cell;
  g.y_first = g.y_last - g.rows * g.y_cell;
  g.column_1 = 0, g.column_2 = g.columns - 1, g.row_1 = 0, g.row_2 = g.rows - 1;
  if (g.y_cell > 0) g.y_cell = -g.y_cell;
  g.georeferenced = true;
}

// A GeoKey directory is four header numbers, the fourth being the key count, followed by four
// numbers per key: id, location, count and value.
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
    // The raster type is taken only when stored inline (location 0); a later key of the same id
    // overrides an earlier one.
    if (key[0] == key_raster_type && key[1] == 0) d.pixel_is_area = key[3] != raster_pixel_is_point;
  }
}

// A width or height: a whole number from 1 to the cap.
std::int32_t image_side(TiffFile& tiff, const Entry& e) {
  const double v = tiff.first_number(e);
  // The negated comparison also refuses NaN, and fractions are refused.
  if (!(v >= 1) || v > double(max_image_side) || v != std::floor(v))
    throw Failure(describe_tag(e.tag) + " is " + general_text(v) + ", outside 1 to " +
                  integer_text(max_image_side));
  return static_cast<std::int32_t>(v);
}

// A count or code that fits a 64-bit integer (non-finite and huge values are refused).
std::int64_t whole_value(TiffFile& tiff, const Entry& e) {
  const double v = tiff.first_number(e);
  // The bound of 4.0e9 in magnitude keeps the cast to a 64-bit integer defined.
  if (!(std::abs(v) <= 4.0e9)) throw Failure(describe_tag(e.tag) + " is " + general_text(v));
  return static_cast<std::int64_t>(v);
}

// A model transformation without rotation is a pixel scale and a tie point at pixel (0, 0);
// with rotation it is refused, since the image cannot be shown turned.
void transformation_matrix(TiffFile& tiff, const Entry& e, GeoTiffTags& g,
                           std::vector<double>& tie_points) {
  // The count is checked first, so numbers(e, 16) always returns 16 values.
  if (e.count < 16) throw Failure(describe_tag(e.tag) + " holds fewer than 16 values");
  const std::vector<double> m = tiff.numbers(e, 16);
  // m is row-major: m[0] and m[5] are the x and y scales, m[3] and m[7] the translations, and m[1]
  // and m[4] the rotation terms.
  if (m[1] != 0 || m[4] != 0)
    throw Failure(describe_tag(e.tag) + " turns the image (terms " + general_text(m[1]) + " and " +
                  general_text(m[4]) + "), which cannot be shown");
  if (!(m[5] < 0))
    throw Failure(describe_tag(e.tag) + " has rows that run south to north (term " +
                  general_text(m[5]) + "), which are not placed");
  g.x_cell = m[0];
  g.y_cell = -m[5];
  // Becomes a single tie point of pixel (0, 0) at (m[3], m[7]) for one_tie_point, which turns the
  // positive y_cell negative again.
  tie_points = {0, 0, 0, m[3], m[7], 0};
}

// Walks the first directory only. The tie point or matrix is applied after the loop, so width,
// height and pixel scale are known whatever order the entries come in.
Directory read_directory(TiffFile& tiff, GeoTiffTags& g) {
  Directory d;
  // Byte 4 holds the offset of the first directory; its first two bytes are the entry count.
  const std::uint32_t first = tiff.value<std::uint32_t>(4);
  const std::uint16_t count = tiff.value<std::uint16_t>(first);
  // The whole table of 12-byte entries must fit before any entry is read.
  if (!tiff.fits(first + 2ull, 12ull * count))
    throw Failure("its image directory of " + integer_text(count) +
                  " entries runs beyond the end of the file");
  std::vector<double> tie_points;
  std::optional<Entry> transformation;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = first + 2ull + 12ull * i;
    Entry e;
    e.tag = tiff.value<std::uint16_t>(at);
    // A zero tag ends the walk early.
    if (e.tag == 0) break;
    e.type = tiff.value<std::uint16_t>(at + 2);
    e.count = tiff.value<std::uint32_t>(at + 4);
    // Inline values start at the entry's value field, 8 bytes into the entry.
    e.position = values_at_offset(e.type, e.count) ? tiff.value<std::uint32_t>(at + 8) : at + 8;
    if ((e.tag == model_pixel_scale || e.tag == model_tiepoint || e.tag == geo_key_directory ||
         e.tag == geo_double_params || e.tag == geo_ascii_params) &&
        d.search_limit == 0)
      d.search_limit = e.position;
    switch (e.tag) {
      case image_width:
        g.columns = image_side(tiff, e);
        break;
      case image_length:
        g.rows = image_side(tiff, e);
        break;
      case bits_per_sample:
        d.bits = whole_value(tiff, e);
        break;
      case compression:
        d.compression = whole_value(tiff, e);
        break;
      case strip_offsets:
        d.strip_offsets = e;
        break;
      case strip_byte_counts:
        d.strip_bytes = e;
        break;
      case tile_width:
        d.tiled = true;
        break;
      case orientation:
        if (const double o = tiff.first_number(e); o != 1)
          throw Failure(describe_tag(e.tag) + " is " + general_text(o) +
                        "; only 1 (rows from the top, columns from the left) is read");
        break;
      case samples_per_pixel:
        d.samples = whole_value(tiff, e);
        break;
      case rows_per_strip:
        d.rows_per_strip = whole_value(tiff, e);
        break;
      case sample_format:
        d.sample_format = whole_value(tiff, e);
        // floating_point is set only by sample format 3 and is never cleared.
        if (d.sample_format == 3) g.floating_point = true;
        break;
      case model_pixel_scale: {
        const std::vector<double> s = tiff.numbers(e, 2);
        // y_cell is kept as stored, usually positive; the tie point code turns it negative.
        if (s.size() >= 1) g.x_cell = s[0];
        if (s.size() >= 2) g.y_cell = s[1];
        break;
      }
      case model_tiepoint:
        // 18 values are three tie points; any other count of 6 or more takes only the first point.
        if (e.count >= 6) {
          tie_points = tiff.numbers(e, e.count == 18 ? 18 : 6);
          d.three_points = e.count == 18;
        }
        break;
      case model_transformation:
        // Kept until the end, and used only when no tie point entry was found.
        transformation = e;
        break;
      case geo_key_directory:
        read_geo_keys(tiff, e, d);
        break;
      case gdal_metadata:
        // Only the bounds are checked here; read_metadata reads the text line by line from this
        // position.
        if (!tiff.fits(e.position, e.count))
          throw Failure(describe_tag(e.tag) + ": its text lies beyond the end of the file");
        d.metadata_position = e.position;
        break;
      case gdal_nodata:
        // Text that does not parse as a number leaves null_value at its default.
        if (const auto v = parse_number(trim_blanks(tiff.text(e)))) {
          g.null_value = static_cast<float>(*v);
          d.nodata_from_tag = true;
        }
        break;
      default:
        break;
    }
  }
  if (tie_points.empty() && transformation)
    transformation_matrix(tiff, *transformation, g, tie_points);
  if (!tie_points.empty()) {
    if (d.three_points)
      three_tie_points(tie_points, g);
    else
      one_tie_point(tie_points, g);
  }
  return d;
}

// For pixel-is-area, each extent is first pulled in by half a cell at both ends. Then, when both
// cells are non-zero, x_first and y_first move up a further half cell, and x_last and y_last are
// rebuilt across columns - 1 and rows - 1 cells.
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
  // A search_limit of 0, meaning no georeference tag was seen, searches nothing.
  limit = std::min(limit, tiff.size());
  std::string window(metadata_window, '\0');
  for (std::uint64_t start = 0; start < limit; start += metadata_stride) {
    // Windows start below limit but may read past it, up to the file's end, so a match counts only
    // when it begins before limit.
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
  // The line found must hold the opening tag; otherwise no statistics or no-data value are taken.
  if (read_text_line(text).find("<GDALMetadata>") == std::string::npos) return;
  while (!text.at_end()) {
    const std::string line = read_text_line(text);
    const std::size_t close = line.find("</GDALMetadata>");
    if (close != std::string::npos) {
      // GDAL may leave the no-data text right after the metadata.
      if (!d.nodata_from_tag) {
        std::string nodata;
        // The bytes after the closing line, up to the first blank or control byte and before
        // search_limit, form the no-data text. If that text does not parse, -32767 is taken.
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
    // An item line is read as <Item ...>value</Item>, with the value between the first '>' and the
    // last 7 characters (the length of "</Item>"); a shorter line is skipped.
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

// Formats with the pattern "0.0" and pads on the left to 12 characters.
std::string crd_number(double value) { return right_justify_text(format_number(value, "0.0"), 12); }

// Writes a .crd beside the TIFF unless one already exists. It holds the section's two ends, with
// the section x as station, the top y as depth, and the easts and norths of each end, every line
// ending in CR LF.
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
  NewFile file(crd);
  file.file().write(text.data(), text.size());
  file.keep();
}

// Refuses, naming the tag, strips that the conversion does not take.
void check_convertible(const Directory& d) {
  if (d.tiled) throw Failure(describe_tag(tile_width) + ": tiled images are not converted");
  if (d.compression != 1)
    throw Failure(describe_tag(compression) + " is " + integer_text(d.compression) +
                  "; only 1 (uncompressed) is converted");
  if (d.bits != 32)
    throw Failure(describe_tag(bits_per_sample) + " is " + integer_text(d.bits) +
                  "; only 32 is converted");
  if (d.samples != 1)
    throw Failure(describe_tag(samples_per_pixel) + " is " + integer_text(d.samples) +
                  "; only 1 is converted");
  if (d.sample_format != 3)
    throw Failure(describe_tag(sample_format) + " is " + integer_text(d.sample_format) +
                  "; only 3 (floating point) is converted");
  if (!d.strip_offsets) throw Failure(describe_tag(strip_offsets) + " is missing");
  if (!d.strip_bytes) throw Failure(describe_tag(strip_byte_counts) + " is missing");
}

// Writes the float samples strip by strip as a grid, bottom row first.
void write_samples(TiffFile& tiff, const Directory& d, const GeoTiffTags& g, const fs::path& grid) {
  check_convertible(d);
  const std::uint64_t columns = static_cast<std::uint64_t>(g.columns);
  const std::uint64_t rows = static_cast<std::uint64_t>(g.rows);
  const std::uint64_t row_bytes = columns * 4;
  // Every row must lie within the file, so sizes beyond the file are refused here.
  if (row_bytes > tiff.size() || rows > tiff.size() / std::max<std::uint64_t>(row_bytes, 1))
    throw Failure(integer_text(g.columns) + " x " + integer_text(g.rows) +
                  " samples of 4 bytes do not fit in the file");
  // A rows_per_strip that is absent or 0 means one strip; a value larger than rows is capped at
  // rows.
  const std::uint64_t per_strip =
      d.rows_per_strip <= 0 ? rows : std::min<std::uint64_t>(std::uint64_t(d.rows_per_strip), rows);
  // Rounds up: 1000 rows at 256 per strip give 4 strips, the last holding 232 rows.
  const std::uint64_t strips = (rows + per_strip - 1) / per_strip;
  // Both arrays need one value per strip; extra values are not read.
  for (const Entry* e : {&*d.strip_offsets, &*d.strip_bytes})
    if (e->count < strips)
      throw Failure(describe_tag(e->tag) + " holds " + integer_text(e->count) + " values for " +
                    integer_text(static_cast<long long>(strips)) + " strips");
  const std::vector<double> offsets =
      tiff.numbers(*d.strip_offsets, static_cast<std::uint32_t>(strips));
  const std::vector<double> lengths =
      tiff.numbers(*d.strip_bytes, static_cast<std::uint32_t>(strips));
  for (std::uint64_t s = 0; s < strips; ++s) {
    const std::uint64_t in_strip = std::min(per_strip, rows - s * per_strip);
    // Each strip must be at least as long as its rows and lie within the file, so row_at and every
    // block read below stay in bounds.
    if (lengths[s] < double(in_strip * row_bytes))
      throw Failure(describe_tag(strip_byte_counts) + ": strip " +
                    integer_text(static_cast<long long>(s + 1)) + " is shorter than its rows");
    if (offsets[s] < 0 || !tiff.fits(static_cast<std::uint64_t>(offsets[s]), in_strip * row_bytes))
      throw Failure(describe_tag(strip_offsets) + ": strip " +
                    integer_text(static_cast<long long>(s + 1)) +
                    " lies beyond the end of the file");
  }

  gridding::GridHeader header;
  header.columns = g.columns;
  header.rows = g.rows;
  header.orientation = 1;
  header.column_spacing = g.x_cell;
  header.row_spacing = std::abs(g.y_cell);
  header.x0 = g.x_first;
  // y0 is the south edge, since the grid is written bottom row first.
  header.y0 = g.y_first;

  // Rows go in blocks of about a megabyte (rows that lie one after another in the file,
  // across strips too), so that each block is read, converted and written while it is in
  // the cache; the grid takes them bottom row first.
  const NullBand null = null_band(g.null_value, g.null_value > -1.0e30f);
  // File offset of image row r: its strip's offset plus its place within the strip.
  const auto row_at = [&](std::uint64_t r) {
    const std::uint64_t s = r / per_strip;
    return static_cast<std::uint64_t>(offsets[s]) + (r - s * per_strip) * row_bytes;
  };
  const std::uint64_t block_rows =
      std::clamp<std::uint64_t>(block_bytes / std::max<std::uint64_t>(row_bytes, 1), 1, rows);
  std::vector<float> samples(block_rows * columns), nodes(block_rows * columns);
  SampleRange range;
  NewFile out(grid);
  for (std::uint64_t r = 0; r < rows;) {
    const std::uint64_t at = row_at(r);
    std::uint64_t n = 1;
    while (n < block_rows && r + n < rows && row_at(r + n) == at + n * row_bytes) ++n;
    tiff.read(at, samples.data(), n * row_bytes);
    for (std::uint64_t k = 0; k < n; ++k)
      range.add(convert_samples(samples.data() + k * columns, nodes.data() + (n - 1 - k) * columns,
                                columns, tiff.big_endian, null));
    // The block's lowest grid row is rows - r - n. For example rows 100, r 0 and n 65 fill grid
    // rows 35 to 99.
    out.file().write_at(
        gridding::grid_row_offset(std::int64_t(rows - r - n), std::int64_t(row_bytes)),
        nodes.data(), n * row_bytes);
    r += n;
  }
  const std::int64_t valid = range.valid;
  const gridding::GridRange data_range =
      valid > 0 ? gridding::GridRange{range.low, range.high} : gridding::empty_grid_range;
  header.minimum = data_range.minimum;
  header.maximum = data_range.maximum;
  // When GDAL statistics give a maximum above the minimum, they replace the scanned range. The
  // valid sample count is then written at byte 156, after the header.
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
  // The grid is kept only after every row and the header are written; a throw before this point
  // skips keep().
  out.keep();
}

}  // namespace

Result<GeoTiffTags> read_geotiff_tags(GeoTiffMode mode, const fs::path& path,
                                      const fs::path& grid_name) {
  GeoTiffTags g;
  try {
    TiffFile tiff(path);
    char order[2] = {};
    // Eight bytes hold the byte order, the version and the first directory's offset.
    if (tiff.size() < 8) throw Failure("the file is too short for a TIFF");
    tiff.read(0, order, 2);
    if (order[0] == 'M' && order[1] == 'M')
      tiff.big_endian = true;
    else if (!(order[0] == 'I' && order[1] == 'I'))
      throw Failure("not a TIFF (it begins with neither II nor MM)");
    // Only the classic TIFF version 42 is read.
    if (const std::uint16_t version = tiff.value<std::uint16_t>(2); version != 42)
      throw Failure("TIFF version " + integer_text(version) + "; only 42 is read");
    Directory d = read_directory(tiff, g);
    if (g.columns <= 0) throw Failure(describe_tag(image_width) + " is missing");
    if (g.rows <= 0) throw Failure(describe_tag(image_length) + " is missing");
    if (d.bits <= 0) throw Failure(describe_tag(bits_per_sample) + " is missing or 0");
    centre_extents(d, g);
    read_metadata(tiff, path, d, g);
    // Georeference mode returns here, without checking the sample format or the georeference.
    if (mode == GeoTiffMode::georeference) return g;
    if (!g.floating_point)
      throw Failure(describe_tag(sample_format) + ": the samples are not floating point");
    // A grid must say where it lies: without a georeference it would have no cell size.
    if (!g.georeferenced || !std::isfinite(g.x_first) || !std::isfinite(g.y_first) ||
        !(std::abs(g.x_cell) > 0) || !(std::abs(g.y_cell) > 0) || !std::isfinite(g.x_cell) ||
        !std::isfinite(g.y_cell))
      throw Failure("it has no georeference");
    if (grid_name.empty()) throw Failure("no grid name was given for its samples");
    // Size and free-space refusals come before any file is written.
    if (const auto refusal = read_grid_size_refusal(g.columns, g.rows)) throw Failure(*refusal);
    if (const auto refusal =
            free_space_refusal(double(gridding::grid_header_bytes) + 4.0 * g.columns * g.rows,
                               grid_name.parent_path()))
      throw Failure(*refusal);
    // The station file is written before the samples, so it stays even when the conversion then
    // fails.
    if (d.three_points) write_station_file(path, g);
    write_samples(tiff, d, g, grid_name);
    return g;
  } catch (const std::exception& error) {
    return Failure("cannot read '" + path.string() + "': " + error.what(), path);
  }
}

}  // namespace ostrel::images
