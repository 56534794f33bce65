// An inversion folder's observation and topography files are made under the data settings
// of the definition saved beside them ("<name>.inp"). A run that keeps those files ("Update
// Parameters", a variation that writes no data) under other settings would invert data that
// its definition does not describe.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::kestrel {

// Returns how the definition saved at `saved` differs from `current` (a definition file's
// text) in the first setting that shapes the data or topography files: "<saved> holds
// '<line>' where this definition gives '<line>'"; empty when they agree or when nothing is
// saved there. Throws FileError when a saved definition cannot be read.
std::string data_settings_difference(const std::filesystem::path& saved,
                                     const std::string& current);

}  // namespace ostrel::kestrel
