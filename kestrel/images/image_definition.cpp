/*
 * Checks an image or grid file and fills its integer and real headers, then copies a window of the
 * grid into a temporary subset grid. check_image_file decides whether the file is a grid, read
 * through the numlib header reader, or a raster picture, whose georeference and GeoTIFF statistics
 * are written into the headers. read_grid_header calls it, validates the extents and passes a
 * window to read_grid_subset. Each subset is a "~VZ" temporary file in the program's temporary
 * folder, and the subset named in the caller's string is deleted before a new one is made.
 */
#include "kestrel/images/image_definition.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "common/error_message.h"
#include "common/folders.h"
#include "common/path_text.h"
#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "fileio/run_files.h"
#include "kestrel/images/geotiff_reader.h"
#include "kestrel/images/raster_picture.h"
#include "kestrel/images/raster_window.h"
#include "numlib/grid_reading.h"

namespace ostrel::images {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view checking_action = "checking the image file format";
constexpr std::string_view reading_action = "reading the grid file";
constexpr std::string_view format_failed = "Failed to determine grid format";
constexpr std::string_view grid_invalid = "The specified grid is invalid";
// Real header values below this count as unset.
constexpr double unset_below = -1.0e30;

// Reads the grid header through GRDRDH into ih and rh and returns its status, negative on failure.
int grid_header(std::string_view name, IntHeader& ih, RealHeader& rh) {
  char buffer[512];
  std::int32_t status = -1;
  numlib::GRDRDH(name.data(), static_cast<std::int32_t>(name.size()), ih.data(), rh.data(), buffer,
                 512, status);
  return status;
}

bool one_of(std::string_view e, std::initializer_list<std::string_view> list) {
  for (std::string_view x : list)
    if (e == x) return true;
  return false;
}

// A 32-bit value from a GeoTIFF; an unset one becomes exactly -1.0E32.
double real_or_unset(float value) { return value < unset_below ? -1.0e32 : double(value); }

// True when the file lies directly in the program's temporary folder.
bool in_temporary_folder(const fs::path& file) {
  std::error_code error;
  fs::path folder(program_folders().temporary);
  // A folder written with a trailing separator has no filename, so it is trimmed to match the
  // parent_path of the file.
  if (!folder.has_filename()) folder = folder.parent_path();
  const fs::path temporary = fs::weakly_canonical(folder, error);
  if (error || temporary.empty()) return false;
  const fs::path parent = fs::weakly_canonical(fs::absolute(file, error).parent_path(), error);
  return !error && parent == temporary;
}

}  // namespace

// Removes the file only when its name starts with "~", it lies directly in the temporary folder
// and it is a regular file. Any other non-blank name is just forgotten, while a blank name is left
// as it is.
void delete_temporary_image_files(std::string& temporary_name) {
  const std::string name(trim_blanks(temporary_name));
  if (name.empty()) return;
  const fs::path path{name};
  std::error_code error;
  if (path.filename().string().starts_with("~") && in_temporary_folder(path) &&
      fs::is_regular_file(path, error)) {
    fs::remove(path, error);
    run_record::temporary_gone(path);
  }
  temporary_name.clear();
}

// Every mode deletes the subset file; mode 1 also zeroes the first 15 integer positions and the
// whole real header.
void clear_image_definition(int mode, ImageDefinition& record) {
  delete_temporary_image_files(record.subset_file);
  if (mode == 1) {
    std::fill(record.int_header.begin(), record.int_header.begin() + 15, 0);
    record.real_header.fill(0.0);
  }
}

// Swallows any exception so that a check can always start from a cleared record.
void reset_image_definition(ImageDefinition& record) {
  try {
    clear_image_definition(1, record);
  } catch (...) {
  }
}

int check_image_file(ImageDefinition& record, Prompt& prompt) {
  IntHeader& ih = record.int_header;
  RealHeader& rh = record.real_header;
  reset_image_definition(record);
  // Minimum above maximum marks both the statistics and the display range as not yet known.
  rh[9] = 1000000.0, rh[10] = -1000000.0;
  rh[13] = 1000000.0, rh[14] = -1000000.0;
  int status = 0;
  try {
    const std::string name(trim_blanks(record.file_name));
    if (name.empty()) return -1;
    if (existing_file_name(name).empty()) {
      prompt.show_message("The specified image file : " + name + " does not exist");
      return -1;
    }
    const std::string e = upper_case(file_extension(name));
    // Picture extensions are skipped, so only other files can set ih[0] from a grid header.
    if (!one_of(e, {"BMP", "JPG", "GIF", "PNG", "TGA"})) status = grid_header(name, ih, rh);
    // A file counts as a grid when its header gives a positive type, when it is HGT, or when it is
    // neither a known image type nor a picture extension.
    const bool grid =
        ih[0] > 0 || e == "HGT" ||
        (get_image_file_type(name) == -1 && !one_of(e, {"BMP", "JPG", "GIF", "TIF", "PNG", "TGA"}));
    if (grid) {
      if (!one_of(e, {"XYZ", "CSV", "OBS"})) status = grid_header(name, ih, rh);
    } else {
      RasterGeoreference r;
      status = read_raster_georeference(name, r, prompt);
      // A raster without a companion returns the reader's status, which may be 0, with the headers
      // still reset.
      if (status < 0 || r.companion.empty()) return status;
      const Georeference& g = r.g;
      ih[0] = raster_image_type;
      ih[7] = r.columns, ih[8] = r.rows;
      const double six[6] = {g.x_first, g.x_last, g.y_first, g.y_last, g.x_cell, g.y_cell};
      // The extents and cell sizes are copied to positions 0–5 and 16–21.
      for (int i = 0; i < 6; ++i) rh[i] = rh[16 + i] = six[i];
      // A GeoTIFF gives its own null value (-1.0E32 when none); other rasters have 0.
      const std::string companion_type = upper_case(file_extension(r.companion));
      rh[6] =
          companion_type == "TIF" || companion_type == "TIFF" ? real_or_unset(g.null_value) : 0.0;
      rh[9] = real_or_unset(g.minimum), rh[10] = real_or_unset(g.maximum);
      rh[11] = real_or_unset(g.mean), rh[12] = real_or_unset(g.deviation);
      if (g.floating_point) {
        // The mark routes this GeoTIFF through the data mode of read_geotiff_tags in
        // read_grid_header and read_grid_subset.
        ih[1] = 1, ih[2] = 1, ih[6] = float_geotiff_mark;
      } else {
        ih[1] = 3, ih[6] = 0;
      }
    }
    if (status < 0 || ih[0] < 1) return -1;
    // A type-19 grid whose cells are wider than 1000 is refused.
    if (ih[0] == 19 && (rh[4] > 1000 || rh[5] > 1000)) return -1;
    const bool image_like = (ih[0] >= 4 && ih[0] <= 6) ||
                            (ih[0] == raster_image_type && ih[6] != float_geotiff_mark) ||
                            (ih[0] == 1 && ih[4] != 4 && ih[1] > 2);
    // Picture-like types get a fixed display range of 0 to 255.
    if (image_like) rh[13] = 0, rh[14] = 255;
    if (ih[0] == 1 && ih[1] > 1 && !image_like) {
      // An out-of-range band falls back to band 1, for example band 5 of a three-band grid.
      if (record.band < 1 || record.band > ih[1]) record.band = 1;
      ih[2] = record.band;
    }
    return 0;
  } catch (const std::exception& failure) {
    show_error(prompt, checking_action, failure.what());
    return status;
  }
}

// A file that does not exist returns 0 with the headers untouched, after the old subset has been
// deleted. An empty window is replaced by the full grid extent, and that extent is written back to
// the caller.
int read_grid_header(std::string_view grid, std::string& subset_file, IntHeader& ih, RealHeader& rh,
                     GridWindow& window, std::int32_t x_step, std::int32_t y_step, Prompt& prompt) {
  int status = 0;
  try {
    delete_temporary_image_files(subset_file);
    if (existing_file_name(grid).empty()) return 0;
    ImageDefinition own;
    own.file_name = std::string(grid);
    if (check_image_file(own, prompt) < 0) {
      prompt.show_message(format_failed);
      return -1;
    }
    // A float GeoTIFF takes its type, mark, size and extents from the check, because GRDRDH is not
    // used on it.
    if (own.int_header[0] == raster_image_type && own.int_header[6] == float_geotiff_mark) {
      for (int i : {0, 6, 7, 8}) ih[i] = own.int_header[i];
      for (int i = 0; i < 6; ++i) rh[i] = own.real_header[i];
    } else {
      status = grid_header(grid, ih, rh);
    }
    if (status < 0 || ih[0] <= 0) {
      prompt.show_message(format_failed);
      return -1;
    }
    // A one-column or one-row grid has its first and last centre in one place.
    const auto invalid_axis = [](std::int32_t count, double first, double last) {
      // Example: one column with first equal to last passes, while three columns with first equal
      // to last, or a NaN, fail.
      return count <= 0 || !(first <= last) || (count > 1 && !(first < last));
    };
    if (invalid_axis(ih[7], rh[0], rh[1]) || invalid_axis(ih[8], rh[2], rh[3]) || !(rh[4] > 0) ||
        !(rh[5] > 0)) {
      prompt.show_message(grid_invalid);
      return -1;
    }
    const bool valid = window.x1 < window.x2 && window.y1 < window.y2;
    const GridWindow used = valid ? window : GridWindow{rh[0], rh[1], rh[2], rh[3]};
    status = read_grid_subset(grid, subset_file, ih, rh, used.x1, used.x2, x_step, used.y1, used.y2,
                              y_step, prompt);
    if (!valid) window = used;
    return status;
  } catch (const std::exception& failure) {
    show_error(prompt, reading_action, failure.what());
    return status;
  }
}

int read_grid_subset(std::string_view grid, std::string& subset_file, IntHeader& ih, RealHeader& rh,
                     double x1, double x2, std::int32_t x_step, double y1, double y2,
                     std::int32_t y_step, Prompt& prompt) {
  int status = 0;
  try {
    if (!subset_file.empty() && !existing_file_name(subset_file).empty())
      delete_temporary_image_files(subset_file);
    // The "~" prefix is what lets delete_temporary_image_files remove this file later.
    auto made = make_temporary_file_name(program_folders().temporary, "~VZ");
    if (!made) {
      subset_file.clear();
      return -1;
    }
    subset_file = std::move(*made);
    // A float GeoTIFF is converted whole into the subset, so the window and step arguments are not
    // used in this branch.
    if (ih[0] == raster_image_type && ih[6] == float_geotiff_mark) {
      const auto tags =
          read_geotiff_tags(GeoTiffMode::data, fs::path{std::string(grid)}, fs::path{subset_file});
      status = tags ? 0 : -1;
      if (!tags) prompt.show_message(tags.failure().what());
    } else {
      try {
        numlib::write_grid_window(std::string(grid), subset_file, ih.data(), rh.data(), x1, x2,
                                  x_step, y1, y2, y_step);
      } catch (const std::exception& failure) {
        show_error(prompt, reading_action, failure.what());
        status = -1;
      }
    }
    if (status != 0) return status;
    // The headers now describe the subset rather than the source grid.
    status = grid_header(subset_file, ih, rh);
    // Statistics still below -1.0E30 count as unset, and GRDSTAT is then run over the subset.
    if (status == 0 && (rh[9] < unset_below || rh[11] < unset_below)) {
      double minimum, maximum, mean, deviation;
      std::int32_t s = -1;
      numlib::GRDSTAT(subset_file.data(), static_cast<std::int32_t>(subset_file.size()), ih.data(),
                      rh.data(), minimum, maximum, mean, deviation, s);
    }
    return status;
  } catch (const std::exception& failure) {
    show_error(prompt, reading_action, failure.what());
    return status;
  }
}

}  // namespace ostrel::images
