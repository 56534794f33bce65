// The reader of the positional "Version 1.0" definition file, called by the definition
// file reader once the version line is read.
#pragma once

#include <string>

#include "fileio/text_file.h"
#include "kestrel/definition/definition_file_reader.h"

namespace ostrel::kestrel::detail {

// Reads the positional file from the line after the version line, storing each line's
// values only for the groups that take them. Throws definition_file_rejected for a form
// it does not handle, definition_file_given_up when the user gives up locating a data file.
void read_inversion_parameters_V1(TextFile& file, int group, inversion_definition& d,
                                  const definition_file_services& services,
                                  const std::string& definition_file);

}  // namespace ostrel::kestrel::detail
