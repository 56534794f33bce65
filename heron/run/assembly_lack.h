// What the assembly program lacked of its computer when it failed: room on the disk of the
// files it adds to, the processes it needs, or memory. Such a failure is the program's own,
// not a fault of a task's part: the parts it could not take are whole, and none of their
// tasks is computed again for it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::heron {

// Returns what the failed assembly program lacked, empty when nothing shows a lack of its
// own: its last lines on its standard error (`error_lines`) name one in the system's words
// ("No space left on device", "Disk quota exceeded", "Cannot fork", "Resource temporarily
// unavailable", "Cannot allocate memory", "out of memory"), or the disk of `folder` has
// almost no room left. The text names the disk with the room left on it ("room on the disk
// of <folder> (<n> bytes free now)"), the limit on processes that was reached ("processes: no
// further process or thread can be started ...: the control group ...") or "memory".
std::string assembly_lack(std::string_view error_lines, const std::filesystem::path& folder);

}  // namespace ostrel::heron
