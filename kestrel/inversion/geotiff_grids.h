// Float GeoTIFFs used as grids: the grid routines of the numeric library read Geosoft and
// GDAL grids but take a TIFF for a picture, so a GeoTIFF of float samples (a DEM, a data
// grid) is converted into a temporary grid first, by the GeoTIFF reader's data mode, as the
// window's grid reading does. A topography or data grid given as such a file is then used
// on every road like any other grid.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error_message.h"
#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// Returns true when the file is a TIFF of floating-point samples, georeferenced or not (one
// that is not is refused by readable_grid with its reason, never read as a column file).
bool is_float_geotiff(const std::string& path);

// A grid the numeric library reads: the file itself, or the temporary grid a float GeoTIFF
// is converted into, removed with the object.
class readable_grid {
 public:
  readable_grid() = default;
  ~readable_grid();
  readable_grid(const readable_grid&) = delete;
  readable_grid& operator=(const readable_grid&) = delete;

  // Takes the file; a float GeoTIFF is converted. A failure throws: the OwnMessage of a
  // GeoTIFF without georeference or of one the conversion refuses, or the Failure of a
  // temporary grid that cannot be made.
  void open(const std::string& path);
  // The file to hand to the grid routines.
  const std::string& path() const { return path_; }
  // The file taken, which messages name.
  const std::string& file() const { return file_; }

 private:
  std::string file_, path_, temporary_;
};

// Shows the messages of another prompt with each converted grid named by the file it was
// converted from: the user never gave the temporary name.
class converted_grid_names final : public Prompt {
 public:
  explicit converted_grid_names(Prompt& shown) : shown_(shown) {}
  // Names the grid's file where its converted grid's name stands (nothing when the grid
  // was not converted).
  void add(const readable_grid& grid);
  // Returns the failure with each converted grid named by its file.
  OwnMessage renamed(const OwnMessage& failure) const;

 protected:
  void do_show_message(std::string_view text, std::string_view title, MessageIcon icon) override;
  Answer do_ask(std::string_view text, Buttons buttons, Answer default_answer,
                std::string_view title, MessageIcon icon) override;
  std::optional<std::string> do_input_text(std::string_view prompt, std::string_view title,
                                           std::string_view default_text) override;

 private:
  std::string named(std::string_view text) const;

  Prompt& shown_;
  std::vector<std::pair<std::string, std::string>> names_;  // converted grid, its file
};

// While it lives, the data grids of a definition (observed data grids and the sensor
// grid) that are float GeoTIFFs are named by their converted grids; the names come back
// when it ends. A conversion that fails throws as readable_grid::open does, the names
// given back.
class converted_data_grids {
 public:
  converted_data_grids(inversion_definition& d, Prompt& prompt);
  ~converted_data_grids();
  converted_data_grids(const converted_data_grids&) = delete;
  converted_data_grids& operator=(const converted_data_grids&) = delete;
  // The prompt given, whose messages name the files of the converted grids.
  Prompt& prompt() { return prompt_; }
  // Returns the failure with each converted grid named by its file.
  OwnMessage renamed(const OwnMessage& failure) const { return prompt_.renamed(failure); }

 private:
  void give_names_back();

  inversion_definition& d_;
  std::array<std::string, 6> names_;
  std::array<readable_grid, 6> grids_;
  converted_grid_names prompt_;
};

}  // namespace ostrel::kestrel
