/*
 * Works out which model files an inversion folder's inputs name, checks that they can all stand in
 * the folder under their own names, and copies them there. models_named_by_folder builds the list
 * in the definition's order. model_copy_refusal and copy_named_models both walk that list. The
 * first refuses two different files of one name, or a model named like a file the run writes
 * itself (names_written). The second copies each name once. source_of turns a model's text into
 * the path it is copied from, and both walks rely on it.
 */
#include "kestrel/inversion/model_copies.h"

#include <algorithm>
#include <system_error>

#include "common/folders.h"
#include "common/path_text.h"
#include "common/text_helpers.h"
#include "failure/failure.h"
#include "fileio/file_copy.h"
#include "fileio/file_error.h"
#include "fileio/run_files.h"
#include "kestrel/definition/inversion_method_files.h"
#include "kestrel/definition/model_names.h"
#include "kestrel/refinement/tile_names.h"
#include "kestrel/writer/inversion_folder_writer.h"

namespace ostrel::kestrel {
namespace {

namespace fs = std::filesystem;

// The run writes its own "w.dat" only when smoothness weighting is 1 and weights are given;
// models_named_by_folder then leaves the weighting model out, and names_written reserves "w.dat".
bool weighting_file_made(const inversion_definition& d) {
  return d.smoothness_weighting == 1 && !d.smoothness_weights.empty();
}

// Only a successful equivalence check counts as the same file; a target that does not exist yet
// gives false, so the model is copied rather than skipped.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// The files of the folder that the run writes itself after the models are copied: a model
// of one of these names would be replaced before its program reads it.
std::vector<std::string> names_written(const inversion_definition& d, const checked_values& c,
                                       output_mode mode) {
  std::vector<std::string> names;
  if (weighting_file_made(d)) names.emplace_back("w.dat");
  // The observation file is written both when the folder is created and in variation_with_data
  // mode; the mesh, topography, new model and refined tile result are written only on create.
  if (mode == output_mode::create || mode == output_mode::variation_with_data)
    names.emplace_back(observation_file_name(d));
  if (mode == output_mode::create) {
    names.insert(names.end(), {"mesh", "topo.dat", new_model_name(d)});
    if (d.refinement_mode == refinement_mode::refined) names.push_back(tile_result_name(d));
  }
  // The models the batch lines derive from the rock property model.
  if (c.rock_model_used)
    names.insert(names.end(),
                 {"mag3d_ref.sus", "mag3d_bounds.sus", "grav3d_ref.den", "grav3d_bounds.den"});
  return names;
}

}  // namespace

fs::path source_of(const named_model& model) {
  // The text is trimmed of blanks before it is made native; a text that cannot be turned into a
  // path throws Failure naming the model.
  const auto native = native_path(trim_blanks(model.text));
  if (!native) throw Failure("the " + model.what + " file " + model.text + " cannot be reached");
  return *native;
}

std::vector<named_model> models_named_by_folder(const inversion_definition& d,
                                                const checked_values& checked) {
  std::vector<named_model> models;
  // A model is listed only when its condition holds and its text names a file rather than a
  // constant value.
  const auto add = [&](bool named, std::string what, const std::string& text, model_form form) {
    if (named && is_file_value(text)) models.push_back({std::move(what), text, form});
  };
  add(true, "initial model", d.initial_model, model_form::cells);
  add(checked.reference_model_used, "reference model", d.reference_model, model_form::cells);
  const inversion_method method = d.inversion_method;
  // The method's traits give the number of bound boxes. For gravity v2 these boxes hold depth
  // weighting models; for other methods box 1 holds the upper bounds.
  const int boxes = traits_of(method).bounds_boxes;
  for (int i = 0; i < boxes; ++i) {
    if (method == inversion_method::ubc_gravity_v2)
      add(true, "depth weighting model", d.model_bounds[i], model_form::cells);
    else
      add(true, i == 1 ? "upper bounds model" : "bounds model", d.model_bounds[i],
          model_form::bounds);
  }
  add(checked.rock_model_used, "rock property model", d.rock_property_model, model_form::table);
  // A weighting model is listed only when the run does not write its own weights.
  add(!weighting_file_made(d), "weighting model", d.weighting_model, model_form::weights);
  return models;
}

std::optional<std::string> model_copy_refusal(const inversion_definition& d,
                                              const checked_values& checked, output_mode mode) {
  const std::vector<named_model> models = models_named_by_folder(d, checked);
  // Each tile's input names the weighting file in the tile's folder, and the tile batch
  // files cut models, not weights on the whole mesh's faces, down to the tile.
  if (d.refinement_mode == refinement_mode::refined && !weighting_file_made(d) &&
      is_file_value(d.weighting_model))
    return "The weighting model file " + d.weighting_model +
           " cannot be used in a refined inversion: the tiles' inputs name it in the tile "
           "folders, which hold no part of it; give smoothness weights instead";
  const std::vector<std::string> written = names_written(d, checked, mode);
  for (std::size_t i = 0; i < models.size(); ++i) {
    const named_model& model = models[i];
    const std::string name = file_name_of_path(model.text);
    const std::string lead =
        "The " + model.what + " file " + model.text + " cannot be copied into the inversion folder";
    const auto own = std::find_if(written.begin(), written.end(), [&](const std::string& file) {
      // Names are compared without regard to case, so "Model.DEN" clashes with "model.den".
      return equal_case_blind(file, name);
    });
    if (own != written.end())
      return lead + ", which gets a file " + *own + " of its own: give the model another name";
    // Each model is compared only with the ones listed before it, so a clash is reported once, at
    // the later model. Two entries of one name that resolve to the same file pass and are copied
    // once.
    for (std::size_t j = 0; j < i; ++j) {
      const named_model& earlier = models[j];
      if (equal_case_blind(file_name_of_path(earlier.text), name) &&
          !same_file(source_of(earlier), source_of(model)))
        return lead + ": the " + earlier.what + " file " + earlier.text +
               " has the same name there; give one of them another name";
    }
  }
  return std::nullopt;
}

void copy_named_models(const inversion_definition& d, const checked_values& checked,
                       const fs::path& folder, Progress& progress) {
  std::vector<std::string> copied;
  for (const named_model& model : models_named_by_folder(d, checked)) {
    const std::string name = file_name_of_path(model.text);
    // A later entry under a name already copied is skipped; once model_copy_refusal has passed,
    // such an entry names the same file.
    if (std::find(copied.begin(), copied.end(), name) != copied.end()) continue;
    copied.push_back(name);
    const fs::path source = source_of(model);
    const fs::path target = folder / name;
    // A source that already sits in the folder under this name is left in place, because deleting
    // the target would delete the source.
    if (same_file(source, target)) continue;  // the folder's own file: not deleted
    progress.add_line("Copying the " + model.what + " " + name + " into the inversion folder");
    // A non-zero result from remove_file is the failure reason, and FileError reports it together
    // with the target's path.
    if (const int reason = run_record::remove_file(target))
      throw FileError("delete", target, reason, " to copy the " + model.what + " there");
    copy_file_over(source, target);
  }
}

}  // namespace ostrel::kestrel
