// Reading a UBC model file onto the existing mesh: text with any number of values a line,
// a multi-component text model (one parenthesised cell a line, the component asked for),
// the binary "UBC" form, and the layered model of a layered mesh.
#pragma once

#include "common/progress.h"
#include "kestrel/files/inversion_mesh.h"
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

// Reads the file at model.model_path onto the loaded mesh, its values laid out as by
// model_cell_index: values above the model's null value are held times its scale, the others
// as inactive (-1.0E32). Sets model_loaded and the value range. For a layered mesh the top
// padding becomes the air and sea layers. A value that is not a number, that a 32-bit real
// cannot hold, or that the scale takes beyond one, is an error; so is a file of fewer values
// than the mesh takes, or of more (a model of another mesh: the message names the file, its
// count and the mesh's). What follows the values and is no number, a note, is left unread.
// Returns 0, or -1 after a message; a cancelled component question returns -1 without one.
int read_inversion_model(inversion_mesh& mesh, inversion_model& model, Progress& progress,
                         Prompt& prompter);

}  // namespace ostrel::kestrel
