/*
 * Reports a display when any of three environment variables holds a non-empty text.
 */
#include "common/display_check.h"

#include <cstdlib>
#include <initializer_list>

namespace ostrel {

bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace ostrel
