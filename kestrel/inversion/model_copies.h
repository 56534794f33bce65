// The model files an inversion folder's inputs and batch files name (initial, reference,
// bounds, rock property and weighting models): each is copied into the folder, where the
// programs the batch files start open it by its name, wherever the definition found it
// (beside the definition, in the working folder or at a path of its own). A constant value
// stays a value and is copied nowhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/progress.h"
#include "kestrel/definition/inversion_definition.h"
#include "kestrel/writer/inversion_run.h"

namespace ostrel::kestrel {

// What a model file the folder names holds: a value a cell (initial, reference and depth
// weighting models), a bound a cell or a lower and an upper one (bounds models), the
// weights of the cells and of the faces between them (a weighting model, in the form of
// "w.dat"), or a table that is no model of the mesh (rock properties).
enum class model_form { cells, bounds, weights, table };

// A model file the folder names: what it is ("initial model"), its text as the checks
// left it (the path the file was found under) and what it holds.
struct named_model {
  std::string what;
  std::string text;
  model_form form = model_form::cells;
};

// The file a model text names, as the checks found it from the current folder. Throws
// Failure when its path cannot be reached.
std::filesystem::path source_of(const named_model& model);

// The model files the folder's inputs and batch files name, in the definition's order.
std::vector<named_model> models_named_by_folder(const inversion_definition& d,
                                                const checked_values& checked);

// Returns the sentence that refuses a run whose models cannot all stand in the folder under
// their own names: two different files of one name, or a file of the name of one the run
// writes there itself (the new model, the mesh, the data, the weights); and a weighting
// model file of a refined inversion, which no tile folder could hold. Nothing when they
// can.
std::optional<std::string> model_copy_refusal(const inversion_definition& d,
                                              const checked_values& checked, output_mode mode);

// Copies every model file the folder names into it, deleting an earlier file of that name
// first (put back should the run fail); a model that is the folder's own file already stays
// as it is. Relative texts are taken from the current folder, as the checks found them.
// Throws FileError naming the file that cannot be copied or deleted.
void copy_named_models(const inversion_definition& d, const checked_values& checked,
                       const std::filesystem::path& folder, Progress& progress);

}  // namespace ostrel::kestrel
