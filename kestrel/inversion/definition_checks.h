// The checks run on a definition before an inversion folder is written. They go through
// the definition in a fixed order; the first that fails shows one sentence and stops.
// On the way they take the texts of the window's boxes into the definition and derive the
// values the writers need (the data types of the Corvex method with their sensitivity
// files, and whether a reference, bounds or rock property model is in use). Nothing is
// written to a file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// The texts of the boxes that the checks read as they stand, before they are numbers.
// Arrays of two are indexed observed data 0, topography 1.
struct definition_box_texts {
  std::array<std::string, 2> padding_multipliers;
  std::string base_value, scale_value;
  std::string error_percent, error_floor;
  std::array<std::string, 2> first_data_line, names_line, read_step;
  std::string values_per_cell, integration_interval;
  std::array<std::string, 3> elevation_offsets;  // sensor offset, topography offset, minimum height
  std::string mag_inclination, mag_declination, mag_intensity;
  std::string line_azimuth;
  std::string background_value;
  std::string grav3d_iterations, grav3d_chi_factor, grav3d_subspace;
  std::string weighting_beta, weighting_znot;
  std::string wavelet_itol, wavelet_eps;
  std::string trade_off, misfit_tolerance, maximum_iterations;
  std::string number_of_threads, background_topo;
  std::string alpha_s, alpha_e, alpha_n, alpha_v;
  std::string weighting_model;
  int smoothness_weighting = 0;  // the "Create weighting file" check box
  std::string smoothness_weights;
  std::string initial_model, reference_model;
  std::array<std::string, 2> model_bounds;
  std::string rock_property_model;
  std::string tile_overlap, x_tile_size, y_tile_size, tile_xy_blend, tile_z_blend, tile_min_points;
};

// Returns the box texts as the window shows a definition loaded into it.
definition_box_texts box_texts_of(const inversion_definition& d);

// What the checks need of the rest of Kestrel. Members left empty do nothing.
struct check_services {
  // Looks for a data file that is not where its name says (described as given); returns
  // 0 with the path replaced by the file found (empty when there is none), or -1.
  std::function<int(std::string_view description, std::string& path)> locate_data_file;
  // Returns true when the file is a grid or a georeferenced image.
  std::function<bool(const std::string& path)> is_grid_or_image;
  // Receives the definition's point transform.
  point_transformer* transformer = nullptr;
  // Takes the mesh boxes into the definition; returns 0, or not 0 after its own message
  // (or, without one, while the mesh waits for a box still empty).
  std::function<int()> unload_mesh_from_form;
  // Builds the new mesh from the definition; returns 0, or -1 after its own message.
  std::function<int()> determine_inversion_mesh;
  // The existing mesh of refinement mode.
  const inversion_mesh* existing_mesh = nullptr;
  // Takes the column boxes of a data file (0 observed data, 1 topography) into the
  // definition as they read; returns 0, or -1 after its own message.
  std::function<int(int index)> take_column_boxes;
};

// Runs every check on the current definition and fills the derived values. Returns 0, or
// -1 after showing the sentence of the first check that failed.
int check_inversion_definitions(const definition_box_texts& boxes, inversion_definition& current,
                                checked_values& checked, Prompt& prompt,
                                const check_services& services = {});

// Checks one data file and its column definition (index: 0 observed data file, 1
// topography file, 2 to 4 the observed data grids, 5 the sensor grid). Returns 0, or -1
// after showing its sentence.
int check_file_definitions(int index, const definition_box_texts& boxes,
                           inversion_definition& current, Prompt& prompt,
                           const check_services& services = {});

}  // namespace ostrel::kestrel
