/*
 * Implements the image test helpers. They give fixture paths in the test data folder and copies of
 * them, write small Geosoft grids through the numeric library's GEOOUT, save two-colour pictures
 * with FreeImage, and list the "~VZ" files left in the temporary folder.
 */
#include "tests/kestrel/images/image_test_files.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "common/program_folders.h"
#include "numlib/gridding_adapters.h"
#include "tests/support/test_support.h"

namespace ostrel::image_files {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
  return ostrel::test::data_path("kestrel/images") / name;
}

fs::path copy_fixture(const fs::path& folder, const std::string& name, const std::string& as) {
  // An empty as keeps the fixture's name, and an existing copy is overwritten.
  const fs::path target = folder / (as.empty() ? name : as);
  fs::copy_file(fixture(name), target, fs::copy_options::overwrite_existing);
  return target;
}

void write_grid(const fs::path& path, std::int32_t columns, std::int32_t rows, float x0, float y0,
                float dx, float dy) {
  std::vector<float> values(static_cast<std::size_t>(columns) * rows);
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c)
      values[static_cast<std::size_t>(r) * columns + c] = static_cast<float>(c + 1000 * r);
  const std::string name = path.string();
  float low = 0, high = 0;
  std::int32_t status = -1;
  // -1.0e32 is passed as the null. ASSERT_EQ returns from this helper when the status is not 0.
  numlib::GEOOUT(name.data(), static_cast<std::int32_t>(name.size()), 0, columns, rows,
                 values.data(), 1, x0, y0, dx, dy, -1.0e32f, 1, low, high, status);
  ASSERT_EQ(status, 0);
}

void write_picture(const fs::path& path, int width, int height) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    // Each pixel is 3 bytes, and FI_RGBA_* give the position of each channel within it.
    for (int x = 0; x < width; ++x, line += 3) {
      const bool left = x < width / 2;
      line[FI_RGBA_RED] = left ? 255 : 0;
      line[FI_RGBA_GREEN] = 0;
      line[FI_RGBA_BLUE] = left ? 0 : 255;
    }
  }
  const std::string name = path.string();
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(name.c_str());
  // Only JPEG gets a quality flag; other formats are saved with flags 0.
  const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
  EXPECT_TRUE(FreeImage_Save(format, bitmap, name.c_str(), flags));
  FreeImage_Unload(bitmap);
}

std::vector<fs::path> temporary_leftovers() {
  std::vector<fs::path> found;
  // Only the top level of the temporary folder is listed.
  for (const auto& entry : fs::directory_iterator(program_folders().temporary))
    if (entry.path().filename().string().starts_with("~VZ")) found.push_back(entry.path());
  return found;
}

}  // namespace ostrel::image_files
