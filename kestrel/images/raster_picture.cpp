#include "kestrel/images/raster_picture.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace ostrel::images {

namespace {

struct Unloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, Unloader>;

ImageSizeReader& size_fallback() {
  static ImageSizeReader reader;
  return reader;
}

// FreeImage reads a TIFF's metadata by asking libtiff for every EXIF tag it knows, and
// libtiff reports each one the file does not define ("TIFFFieldWithTag: Internal error,
// unknown tag ...") and each private tag of the file it does not know (GDAL's metadata:
// "TIFFReadDirectory: Warning, Unknown field with tag ...") on standard error. Those
// reports say nothing wrong about the file: they are dropped, and every other report goes
// on to the handler that was in force.
TIFFErrorHandler libtiff_errors = nullptr, libtiff_warnings = nullptr;

bool is_unknown_tag_report(const char* module, const char* format) {
  if (module == nullptr || format == nullptr) return false;
  return std::strcmp(module, "TIFFFieldWithTag") == 0 ||
         (std::strcmp(module, "TIFFReadDirectory") == 0 &&
          std::strncmp(format, "Unknown field with tag", 22) == 0);
}

void filtered_error(const char* module, const char* format, va_list arguments) {
  if (!is_unknown_tag_report(module, format) && libtiff_errors != nullptr)
    libtiff_errors(module, format, arguments);
}

void filtered_warning(const char* module, const char* format, va_list arguments) {
  if (!is_unknown_tag_report(module, format) && libtiff_warnings != nullptr)
    libtiff_warnings(module, format, arguments);
}

// Installs the filters once, before FreeImage first reads a file.
void filter_libtiff_reports() {
  static const bool installed = [] {
    libtiff_errors = TIFFSetErrorHandler(&filtered_error);
    libtiff_warnings = TIFFSetWarningHandler(&filtered_warning);
    return true;
  }();
  (void)installed;
}

Bitmap load(std::string_view file_name, int flags) {
  filter_libtiff_reports();
  const std::string name(file_name);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.c_str(), 0);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  return Bitmap(FreeImage_Load(format, name.c_str(), flags));
}

std::optional<RasterPicture> picture_of(FIBITMAP* bitmap) {
  const Bitmap rgba(FreeImage_ConvertTo32Bits(bitmap));
  if (!rgba) return std::nullopt;
  RasterPicture picture;
  picture.width = static_cast<std::int32_t>(FreeImage_GetWidth(rgba.get()));
  picture.height = static_cast<std::int32_t>(FreeImage_GetHeight(rgba.get()));
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    // FreeImage keeps the bottom row first.
    const BYTE* in = FreeImage_GetScanLine(rgba.get(), picture.height - 1 - y);
    std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    for (std::int32_t x = 0; x < picture.width; ++x, in += 4)
      out[x] = std::uint32_t(in[FI_RGBA_ALPHA]) << 24 | std::uint32_t(in[FI_RGBA_RED]) << 16 |
               std::uint32_t(in[FI_RGBA_GREEN]) << 8 | std::uint32_t(in[FI_RGBA_BLUE]);
  }
  return picture;
}

}  // namespace

int get_image_file_type(std::string_view file_name) {
  const std::string name(file_name);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(name.c_str());
  return static_cast<int>(format);
}

std::optional<std::pair<std::int32_t, std::int32_t>> freeimage_size(std::string_view file_name) {
  const Bitmap bitmap = load(file_name, FIF_LOAD_NOPIXELS);
  if (!bitmap) return std::nullopt;
  return std::pair{static_cast<std::int32_t>(FreeImage_GetWidth(bitmap.get())),
                   static_cast<std::int32_t>(FreeImage_GetHeight(bitmap.get()))};
}

std::optional<RasterPicture> load_picture(std::string_view file_name) {
  const Bitmap bitmap = load(file_name, 0);
  if (!bitmap) return std::nullopt;
  return picture_of(bitmap.get());
}

std::optional<RasterPicture> load_picture_cut(std::string_view file_name, int left, int top,
                                              int right, int bottom) {
  const Bitmap bitmap = load(file_name, 0);
  if (!bitmap) return std::nullopt;
  const Bitmap rgba(FreeImage_ConvertTo32Bits(bitmap.get()));
  if (!rgba) return std::nullopt;
  const RGBQUAD white{255, 255, 255, 255};
  const Bitmap cut(FreeImage_EnlargeCanvas(rgba.get(), left, top, right, bottom, &white, 0));
  if (!cut) return std::nullopt;
  return picture_of(cut.get());
}

void set_image_size_fallback(ImageSizeReader reader) { size_fallback() = std::move(reader); }

std::optional<std::pair<std::int32_t, std::int32_t>> fallback_image_size(
    std::string_view file_name) {
  if (!size_fallback()) return std::nullopt;
  return size_fallback()(file_name);
}

}  // namespace ostrel::images
