// Raster grids read through GDAL, the field's standard raster library: the first band,
// placed by its geotransform (pixel-is-area: the transform gives the top-left corner of
// the first pixel), its no-data value and scale honoured. Formats that the program reads
// as pictures, and point lists, are refused here so that their own readers keep them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"
#include "common/text_helpers.h"
#include "fileio/input_file.h"
#include "numlib/gdal_library.h"
#include "numlib/gdal_local_files.h"
#include "numlib/grid_source.h"

namespace ostrel::numlib {

namespace fs = std::filesystem;

namespace {

constexpr float null_node = -1.0e32f;

// Drivers of pictures (read by the image code, placed by their companions or GeoTIFF
// tags) and of point lists (read as located data); none of them is taken as a grid.
constexpr std::array<std::string_view, 18> not_grids = {
    "GTiff", "COG", "PNG",      "JPEG",        "GIF",    "BMP",    "TGA",      "WEBP",    "PNM",
    "EXR",   "XPM", "JPEG2000", "JP2OpenJPEG", "JP2ECW", "JP2KAK", "JP2MrSID", "JP2Lura", "XYZ"};

// GDAL's errors are kept quiet while a file is tried; a file the local reader refused, else
// the last error, names the failure.
class QuietErrors {
 public:
  explicit QuietErrors(const GdalLibrary& gdal) : gdal_(gdal) {
    gdal_.CPLPushErrorHandlerEx(&QuietErrors::keep_refusal, this);
    gdal_.CPLErrorReset();
  }
  ~QuietErrors() { gdal_.CPLPopErrorHandler(); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
  // The last file the local reader refused, with why; empty when it refused none.
  const std::string& refusal() const { return refusal_; }
  // The cause of a failure: a file the local reader refused, else GDAL's last error.
  std::string last(std::string_view fallback) const {
    if (!refusal_.empty()) return refusal_;
    const char* text = gdal_.CPLGetLastErrorMsg();
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
  }

 private:
  static void CPL_STDCALL keep_refusal(CPLErr, CPLErrorNum number, const char* text) {
    if (number != local_file_refused || text == nullptr) return;
    auto* self = static_cast<QuietErrors*>(gdal_library().CPLGetErrorHandlerUserData());
    if (self != nullptr) self->refusal_ = text;
  }

  const GdalLibrary& gdal_;
  std::string refusal_;
};

struct CloseDataset {
  decltype(&::GDALClose) close = nullptr;
  void operator()(void* dataset) const { close(dataset); }
};
using Dataset = std::unique_ptr<void, CloseDataset>;

[[noreturn]] void fail(const fs::path& path, std::string_view why) {
  throw Failure("cannot read the grid '" + path.string() + "': " + std::string(why), path);
}

class GdalGrid final : public GridSource {
 public:
  GdalGrid(const GdalLibrary& gdal, Dataset dataset, const fs::path& path)
      : gdal_(gdal), dataset_(std::move(dataset)), path_(path) {
    band_ = gdal_.GDALGetRasterBand(dataset_.get(), 1);
    const int columns = gdal_.GDALGetRasterXSize(dataset_.get()),
              rows = gdal_.GDALGetRasterYSize(dataset_.get());
    if (band_ == nullptr || columns < 1 || rows < 1) fail(path_, "it holds no raster band");
    std::array<double, 6> t{};
    if (gdal_.GDALGetGeoTransform(dataset_.get(), t.data()) != CE_None)
      fail(path_, "it has no georeference");
    if (t[2] != 0 || t[4] != 0) fail(path_, "rotated grids are not read");
    if (!(t[1] > 0) || !(t[5] != 0) || !std::isfinite(t[0]) || !std::isfinite(t[3]) ||
        !std::isfinite(t[1]) || !std::isfinite(t[5]))
      fail(path_, "grid cell sizes must be positive");
    north_first_ = t[5] < 0;
    gridding::GridHeader& h = header_;
    h.columns = columns;
    h.rows = rows;
    h.element_size = 4;
    h.element_kind = 2;
    h.orientation = 1;
    h.column_spacing = t[1];
    h.row_spacing = std::abs(t[5]);
    h.x0 = t[0] + t[1] / 2;
    h.y0 = north_first_ ? t[3] + t[5] * (rows - 0.5) : t[3] + t[5] / 2;
    int has = 0;
    const double nodata = gdal_.GDALGetRasterNoDataValue(band_, &has);
    has_nodata_ = has != 0 && std::isfinite(nodata);
    nodata_ = static_cast<float>(nodata);
    const double scale = gdal_.GDALGetRasterScale(band_, &has);
    scale_ = has != 0 && std::isfinite(scale) && scale != 0 ? scale : 1.0;
    const double offset = gdal_.GDALGetRasterOffset(band_, &has);
    offset_ = has != 0 && std::isfinite(offset) ? offset : 0.0;
    // Statistics the file holds are taken; none are computed here.
    double low = 0, high = 0, mean = 0, deviation = 0;
    if (gdal_.GDALGetRasterStatistics(band_, FALSE, FALSE, &low, &high, &mean, &deviation) ==
            CE_None &&
        low <= high) {
      h.minimum = static_cast<float>(low * scale_ + offset_);
      h.maximum = static_cast<float>(high * scale_ + offset_);
      h.mean = static_cast<float>(mean * scale_ + offset_);
      h.variance = deviation * scale_ * deviation * scale_;
    } else {
      h.minimum = gridding::empty_grid_range.minimum;
      h.maximum = gridding::empty_grid_range.maximum;
    }
  }
  std::int32_t type() const override { return gdal_grid_type; }

  void read_row(std::int32_t row, std::int32_t first, std::int32_t count, std::int32_t step,
                float* out) override {
    const std::int32_t stored = north_first_ ? header_.rows - 1 - row : row;
    const std::int32_t span = (count - 1) * step + 1;
    float* target = out;
    if (step != 1) {
      buffer_.resize(static_cast<std::size_t>(span));
      target = buffer_.data();
    }
    const QuietErrors quiet(gdal_);
    if (gdal_.GDALRasterIO(band_, GF_Read, first, stored, span, 1, target, span, 1, GDT_Float32, 0,
                           0) != CE_None)
      fail(path_, quiet.last("a row cannot be read"));
    for (std::int32_t c = 0; c < count; ++c) {
      const float v = target[std::size_t(c) * step];
      out[c] = !std::isfinite(v) || v <= gridding::empty_node_limit || (has_nodata_ && v == nodata_)
                   ? null_node
                   : static_cast<float>(v * scale_ + offset_);
    }
  }

 private:
  const GdalLibrary& gdal_;
  Dataset dataset_;
  GDALRasterBandH band_ = nullptr;
  fs::path path_;
  bool north_first_ = true, has_nodata_ = false;
  float nodata_ = 0;
  double scale_ = 1.0, offset_ = 0.0;
  std::vector<float> buffer_;
};

}  // namespace

std::unique_ptr<GridSource> open_gdal_grid(const fs::path& path) {
  // The grid itself must be a plain local file; GDAL is given its whole name.
  ::close(open_regular_input(path));
  std::error_code error;
  const fs::path whole = fs::absolute(path, error).lexically_normal();
  const GdalLibrary* loaded = nullptr;
  try {
    loaded = &gdal_library();
  } catch (const std::exception& failure) {
    // Whether the file is a grid cannot be told without the library.
    throw NotAGrid("cannot read the grid '" + path.string() + "': " + failure.what(), path);
  }
  const GdalLibrary& gdal = *loaded;
  const std::string name = whole.string();
  const QuietErrors quiet(gdal);
  GDALDriverH driver = gdal.GDALIdentifyDriverEx(name.c_str(), GDAL_OF_RASTER, nullptr, nullptr);
  if (driver == nullptr) {
    if (!quiet.refusal().empty()) fail(path, quiet.refusal());
    // A height tile is a grid by its name alone; GDAL knows it by its size.
    if (equal_case_blind(file_extension(path.string()), "HGT"))
      fail(path,
           "an SRTM height file holds 1201 x 1201 or 3601 x 3601 heights of 2 bytes, but it "
           "has " +
               std::to_string(fs::file_size(path, error)) + " bytes");
    throw NotAGrid(
        "cannot read the grid '" + path.string() + "': it is not a grid that can be read", path);
  }
  const std::string_view short_name = gdal.GDALGetDriverShortName(driver);
  if (std::find(not_grids.begin(), not_grids.end(), short_name) != not_grids.end())
    throw NotAGrid("cannot read the grid '" + path.string() + "': a " + std::string(short_name) +
                       " file is not read as a grid",
                   path);
  const char* const only[] = {short_name.data(), nullptr};
  Dataset dataset(
      gdal.GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, only, nullptr, nullptr),
      CloseDataset{gdal.GDALClose});
  if (!dataset) fail(path, quiet.last("it cannot be opened"));
  // A raw band would take any file as the grid's bytes (GDAL 3.6 cannot turn it off).
  if (short_name == "VRT") {
    char** xml = gdal.GDALGetMetadata(dataset.get(), "xml:VRT");
    if (xml != nullptr && xml[0] != nullptr &&
        std::string_view(xml[0]).find("VRTRawRasterBand") != std::string_view::npos)
      fail(path, "VRT raw bands are not read");
  }
  // Every file the grid is read from (a header's data file, a VRT's sources) is a plain
  // local file; the local reader has opened nothing else.
  char** files = gdal.GDALGetFileList(dataset.get());
  std::string refused;
  for (char** file = files; file != nullptr && *file != nullptr && refused.empty(); ++file) {
    struct stat status {};
    if (std::string_view(*file).starts_with("/vsi") || ::stat(*file, &status) != 0 ||
        !S_ISREG(status.st_mode))
      refused = "'" + std::string(*file) + "' is not a regular local file";
  }
  gdal.CSLDestroy(files);
  if (!refused.empty()) fail(path, refused);
  return std::make_unique<GdalGrid>(gdal, std::move(dataset), path);
}

}  // namespace ostrel::numlib
