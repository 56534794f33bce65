// Whether a windowed program can show its window here. Qt needs a display server (X11's
// DISPLAY, Wayland's WAYLAND_DISPLAY) or a platform chosen for it (QT_QPA_PLATFORM, such as
// "offscreen"); without any of them it cannot start at all and aborts. Heron and Skua ask
// before they make their application object, and go on without their windows.
#pragma once

namespace ostrel {

// Returns true when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set to a text that is not
// empty.
bool display_available();

}  // namespace ostrel
