// The TIFF and GeoTIFF fields the tag reader knows: tag numbers and field types by name,
// and their descriptions for messages ("tag 274 (Orientation)", "type 12 (DOUBLE)").
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::images {

namespace tiff_tag {
inline constexpr std::uint16_t image_width = 256, image_length = 257, bits_per_sample = 258,
                               compression = 259, strip_offsets = 273, orientation = 274,
                               samples_per_pixel = 277, rows_per_strip = 278,
                               strip_byte_counts = 279, tile_width = 322, sample_format = 339,
                               model_pixel_scale = 33550, model_tiepoint = 33922,
                               model_transformation = 34264, geo_key_directory = 34735,
                               geo_double_params = 34736, geo_ascii_params = 34737,
                               gdal_metadata = 42112, gdal_nodata = 42113;
}  // namespace tiff_tag

// Field types of a directory entry.
enum class TiffType : std::uint16_t {
  byte = 1,
  ascii = 2,
  short_integer = 3,
  long_integer = 4,
  rational = 5,
  signed_byte = 6,
  undefined = 7,
  signed_short = 8,
  signed_long = 9,
  signed_rational = 10,
  single_float = 11,
  double_float = 12,
};

// Returns the bytes of one value of the type; 0 for a type the reader does not know.
std::size_t tiff_type_size(std::uint16_t type);

// Returns "tag N (Name)", or "tag N" for a tag the reader does not know by name.
std::string describe_tag(std::uint16_t tag);

// Returns "type N (NAME)", or "type N" for a type the reader does not know.
std::string describe_type(std::uint16_t type);

}  // namespace ostrel::images
