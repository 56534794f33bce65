// The part of the File menu's save command that follows the file dialog: the name gets
// its extension, an existing file is overwritten only when the user agrees, and only a
// file that was written goes to the top of the recent list.
#pragma once

#include <string>

#include "kestrel/definition/inversion_definition.h"
#include "kestrel/definition/recent_files.h"

namespace ostrel::kestrel {

// Saves the current copy under the name chosen in the dialog (".inp" appended when the
// name has no extension). When the file exists, asks "That file already, exists,
// overwrite?"; No saves nothing. A written file is added to the recent list. Returns 0
// when the file was written, 1 when the user chose not to overwrite, -1 when writing
// failed (reported, and the recent list left alone).
int save_definition_file(std::string fname, inversion_definition& current, recent_file_list& recent,
                         const SettingsStore& store, Prompt& messages,
                         point_transformer* transformer = nullptr);

}  // namespace ostrel::kestrel
