// Writes an inversion definition as a "Version 3.0" definition file: one keyed line per
// setting in a fixed order, the "[Coordinate transform]" block when a transform is
// defined, and the description under "[Comments]". Lines end with CR LF and every number
// is written with a point.
#pragma once

#include <filesystem>
#include <string>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel {
class Prompt;
}

namespace ostrel::kestrel {

// Returns the text of the definition file for the definition. Sets the definition's
// calculation_data_type_count to the number of leading codes of 0 or more, and hands its
// point transform to the component's set operation (when one is given) before deciding
// whether to write the transform block.
std::string inversion_definition_text(inversion_definition& current,
                                      point_transformer* transformer = nullptr);

// Writes the current copy to the file, creating it or replacing its contents. Returns 0,
// or -1 after showing "An error occurred while writing the parameters file: " and the
// reason when the file cannot be written; a file it began and could not finish is removed.
int save_inversion_parameters(const std::filesystem::path& fname, inversion_definition& current,
                              Prompt& messages, point_transformer* transformer = nullptr);

}  // namespace ostrel::kestrel
