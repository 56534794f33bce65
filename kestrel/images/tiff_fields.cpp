/*
 * Gives the byte size of each TIFF field type and turns tag and type codes into the texts that
 * messages quote. Names come from a switch over the tags declared in tiff_tag and from a table
 * indexed by type code. Codes without a name still print as their number. tiff_type_size returns 0
 * for any code outside the twelve types of TiffType, so a caller can tell an unknown type from a
 * known one.
 */
#include "kestrel/images/tiff_fields.h"

#include "common/number_format.h"

namespace ostrel::images {

namespace {

// Only tags listed in tiff_tag have names; any other number gives nullptr, and the description
// then shows the number alone.
const char* tag_name(std::uint16_t tag) {
  using namespace tiff_tag;
  switch (tag) {
    case image_width:
      return "ImageWidth";
    case image_length:
      return "ImageLength";
    case bits_per_sample:
      return "BitsPerSample";
    case compression:
      return "Compression";
    case strip_offsets:
      return "StripOffsets";
    case orientation:
      return "Orientation";
    case samples_per_pixel:
      return "SamplesPerPixel";
    case rows_per_strip:
      return "RowsPerStrip";
    case strip_byte_counts:
      return "StripByteCounts";
    case tile_width:
      return "TileWidth";
    case sample_format:
      return "SampleFormat";
    case model_pixel_scale:
      return "ModelPixelScaleTag";
    case model_tiepoint:
      return "ModelTiepointTag";
    case model_transformation:
      return "ModelTransformationTag";
    case geo_key_directory:
      return "GeoKeyDirectoryTag";
    case geo_double_params:
      return "GeoDoubleParamsTag";
    case geo_ascii_params:
      return "GeoAsciiParamsTag";
    case gdal_metadata:
      return "GDAL_METADATA";
    case gdal_nodata:
      return "GDAL_NODATA";
    default:
      return nullptr;
  }
}

const char* type_name(std::uint16_t type) {
  // The table is indexed by type code, so slot 0 holds nullptr because codes begin at 1.
  static const char* const names[] = {nullptr,     "BYTE",  "ASCII",     "SHORT",  "LONG",
                                      "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                      "SRATIONAL", "FLOAT", "DOUBLE"};
  // Codes above 12 fall outside the table and get no name.
  return type < std::size(names) ? names[type] : nullptr;
}

}  // namespace

std::size_t tiff_type_size(std::uint16_t type) {
  // A code that is no enumerator matches no case and falls through to the return of 0 after the
  // switch.
  switch (static_cast<TiffType>(type)) {
    case TiffType::byte:
    case TiffType::ascii:
    case TiffType::signed_byte:
    case TiffType::undefined:
      return 1;
    case TiffType::short_integer:
    case TiffType::signed_short:
      return 2;
    case TiffType::long_integer:
    case TiffType::signed_long:
    case TiffType::single_float:
      return 4;
    case TiffType::rational:
    case TiffType::signed_rational:
    case TiffType::double_float:
      return 8;
  }
  return 0;
}

std::string describe_tag(std::uint16_t tag) {
  std::string text = "tag " + integer_text(tag);
  // For example 33550 becomes "tag 33550 (ModelPixelScaleTag)", while 999 stays "tag 999".
  if (const char* name = tag_name(tag)) text += std::string(" (") + name + ")";
  return text;
}

std::string describe_type(std::uint16_t type) {
  std::string text = "type " + integer_text(type);
  // Code 0 has a slot that holds nullptr, so it prints as "type 0" with no name.
  if (const char* name = type_name(type)) text += std::string(" (") + name + ")";
  return text;
}

}  // namespace ostrel::images
