// Raster images through FreeImage: the format of a file, and a decoded picture that the
// drawing can stretch into a canvas. The picture's pixels are 32-bit 0xAARRGGBB values,
// top row first (the layout of a Qt ARGB32 image).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::images {

struct RasterPicture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // pixels[row * width + column], row 0 at the top
  bool empty() const { return width <= 0 || height <= 0; }
};

// Returns FreeImage's format code of the file from its content, else from its name; -1
// when FreeImage knows neither.
int get_image_file_type(std::string_view file_name);

// Returns the width and height of an image FreeImage reads, or nothing.
std::optional<std::pair<std::int32_t, std::int32_t>> freeimage_size(std::string_view file_name);

// Loads the whole image as a picture, or nothing when FreeImage cannot load it.
std::optional<RasterPicture> load_picture(std::string_view file_name);

// Loads the image cut by FreeImage's canvas change: each margin (negative to cut) is
// added on its side, new pixels white. Nothing when it cannot be loaded or cut.
std::optional<RasterPicture> load_picture_cut(std::string_view file_name, int left, int top,
                                              int right, int bottom);

// Measures an image that FreeImage does not recognise. The windowed program installs a
// reader of its own; without one such images have no size.
using ImageSizeReader =
    std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(std::string_view)>;
void set_image_size_fallback(ImageSizeReader reader);
std::optional<std::pair<std::int32_t, std::int32_t>> fallback_image_size(
    std::string_view file_name);

}  // namespace ostrel::images
