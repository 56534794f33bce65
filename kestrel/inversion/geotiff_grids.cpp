/*
 * Converts float GeoTIFF grids into temporary grids the numeric library can read, and keeps the
 * temporary names out of what the user sees. readable_grid::open reads the file's tags and
 * converts a georeferenced float TIFF into a new temporary file; path() then names that file,
 * while file() keeps the given name. converted_data_grids walks the data slots of a definition and
 * puts each converted path in place of its file's name. It registers each pair with
 * converted_grid_names and restores the names when it is destroyed or when its constructor throws.
 * converted_grid_names passes every prompt call on to the wrapped prompt after putting each
 * original file back where its temporary name stands.
 */
#include "kestrel/inversion/geotiff_grids.h"

#include <optional>
#include <utility>

#include "common/program_folders.h"
#include "common/text_helpers.h"
#include "kestrel/images/geotiff_reader.h"
#include "kestrel/images/image_definition.h"

namespace ostrel::kestrel {

namespace {

// The tags of a TIFF of floating-point samples, georeferenced or not; nothing for any other
// file.
std::optional<images::GeoTiffTags> float_tiff_tags(const std::string& path) {
  // A blank path is refused before the reader runs, so an empty data-file slot never counts as a
  // float GeoTIFF.
  if (trim_blanks(path).empty()) return std::nullopt;
  auto tags = images::read_geotiff_tags(images::GeoTiffMode::georeference, path);
  // A failed read and a TIFF of non-float samples both give nothing, so callers treat the file as
  // some other kind.
  if (!tags || !tags->floating_point) return std::nullopt;
  return std::move(tags).value();
}

}  // namespace

bool is_float_geotiff(const std::string& path) { return float_tiff_tags(path).has_value(); }

readable_grid::~readable_grid() { images::delete_temporary_image_files(temporary_); }

void readable_grid::open(const std::string& path) {
  // Removes the file of any earlier conversion before this one starts.
  images::delete_temporary_image_files(temporary_);
  // Both names start as the given path, so a file that is not a float TIFF reaches the grid
  // routines unchanged and add() skips it.
  file_ = path_ = path;
  const auto tags = float_tiff_tags(path);
  if (!tags) return;
  if (!tags->georeferenced) throw OwnMessage("cannot read '" + path + "': it has no georeference");
  // A temporary of the run: a run that fails or is stopped leaves none behind.
  temporary_ = make_temporary_file_name(program_folders().temporary, "~VZ").value();
  // Data mode writes the converted grid into the temporary file named just above.
  const auto converted = images::read_geotiff_tags(images::GeoTiffMode::data, path, temporary_);
  if (!converted) throw OwnMessage(converted.failure().what());
  // The path switches only after the conversion succeeds, so after a throw path() still equals
  // file().
  path_ = temporary_;
}

void converted_grid_names::add(const readable_grid& grid) {
  // Only converted grids are recorded; an empty name would match at every position of the search
  // in named().
  if (grid.path() != grid.file() && !grid.path().empty())
    names_.emplace_back(grid.path(), grid.file());
}

OwnMessage converted_grid_names::renamed(const OwnMessage& failure) const {
  return OwnMessage(named(failure.what()), failure.icon());
}

std::string converted_grid_names::named(std::string_view text) const {
  std::string out(text);
  for (const auto& [converted, file] : names_)
    for (auto at = out.find(converted); at != std::string::npos;
         at = out.find(converted, at + file.size()))
      out.replace(at, converted.size(), file);
  return out;
}

void converted_grid_names::do_show_message(std::string_view text, std::string_view title,
                                           MessageIcon icon) {
  // Only the text is renamed; the title is passed on as given.
  shown_.show_message(named(text), title, icon);
}

Answer converted_grid_names::do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                                    std::string_view title, MessageIcon icon) {
  return shown_.ask(named(text), buttons, default_answer, title, icon);
}

std::optional<std::string> converted_grid_names::do_input_text(std::string_view prompt,
                                                               std::string_view title,
                                                               std::string_view default_text) {
  // Only the prompt is renamed; the default text is passed on as given.
  return shown_.input_text(named(prompt), title, default_text);
}

converted_data_grids::converted_data_grids(inversion_definition& d, Prompt& prompt)
    : d_(d), prompt_(prompt) {
  try {
    // Slots whose file is not a float GeoTIFF keep their names and leave their entry in names_
    // empty.
    for (int i = observed_data_grid; i <= sensor_grid; ++i) {
      const auto at = static_cast<std::size_t>(i);
      std::string& name = d.data_files[at];
      if (!is_float_geotiff(name)) continue;
      grids_[at].open(name);
      // names_ keeps the original name only for slots changed here, and give_names_back restores
      // exactly those.
      names_[at] = name;
      // The definition now names the temporary grid, so every later reader of it opens the
      // converted file.
      name = grids_[at].path();
      prompt_.add(grids_[at]);
    }
  } catch (...) {
    give_names_back();  // no destructor runs after a constructor that throws
    throw;
  }
}

converted_data_grids::~converted_data_grids() { give_names_back(); }

void converted_data_grids::give_names_back() {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty()) d_.data_files[i] = names_[i];
}

}  // namespace ostrel::kestrel
