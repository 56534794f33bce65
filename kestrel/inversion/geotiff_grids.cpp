#include "kestrel/inversion/geotiff_grids.h"

#include "common/recording_prompt.h"
#include "common/text_helpers.h"
#include "kestrel/images/image_definition.h"

namespace ostrel::kestrel {

bool is_float_geotiff(const std::string& path) {
  if (trim_blanks(path).empty()) return false;
  images::ImageDefinition record;
  record.file_name = path;
  RecordingPrompt quiet;  // a file that is no GeoTIFF is only not one
  const bool float_tiff = images::check_image_file(record, quiet) == 0 &&
                          record.int_header[0] == images::raster_image_type &&
                          record.int_header[6] == images::float_geotiff_mark;
  images::clear_image_definition(1, record);
  return float_tiff;
}

readable_grid::~readable_grid() { images::delete_temporary_image_files(temporary_); }

int readable_grid::open(const std::string& path, Prompt& prompt) {
  images::delete_temporary_image_files(temporary_);
  path_ = path;
  if (!is_float_geotiff(path)) return 0;
  images::IntHeader ih{};
  images::RealHeader rh{};
  images::GridWindow whole;  // no window: the whole image
  if (images::read_grid_header(path, temporary_, ih, rh, whole, 1, 1, prompt) != 0) return -1;
  path_ = temporary_;
  return 0;
}

converted_data_grids::converted_data_grids(inversion_definition& d, Prompt& prompt) : d_(d) {
  for (int i = observed_data_grid; i <= sensor_grid; ++i) {
    std::string& name = d.data_files[static_cast<std::size_t>(i)];
    if (!is_float_geotiff(name)) continue;
    if (grids_[static_cast<std::size_t>(i)].open(name, prompt) != 0) {
      status_ = -1;
      return;
    }
    names_[static_cast<std::size_t>(i)] = name;
    name = grids_[static_cast<std::size_t>(i)].path();
  }
}

converted_data_grids::~converted_data_grids() {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty()) d_.data_files[i] = names_[i];
}

}  // namespace ostrel::kestrel
