// Whether a windowed program may make its window: a display, or a Qt platform chosen.
#include "common/display_check.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A variable counts only when it is set and not empty. Any one of DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM is enough, so an empty DISPLAY beside offscreen still passes.
TEST(DisplayCheck, ADisplayOrAChosenPlatformCountsAndAnEmptyValueDoesNot) {
  const struct {
    const char* display;  // nullptr: not set
    const char* wayland;
    const char* platform;
    bool available;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},    {"", "", "", false},
      {":0", nullptr, nullptr, true},        {nullptr, "wayland-0", nullptr, true},
      {nullptr, nullptr, "offscreen", true}, {"", nullptr, "offscreen", true},
  };
  for (const auto& [display, wayland, platform, available] : cases) {
    ScopedEnvironment environment;
    const std::pair<const char*, const char*> values[] = {
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", wayland}, {"QT_QPA_PLATFORM", platform}};
    // Every case sets or unsets all three variables, so no value from an earlier case carries over
    // into the next.
    for (const auto& [name, value] : values) {
      if (value) {
        environment.set(name, value);
      } else {
        environment.unset(name);
      }
    }
    EXPECT_EQ(display_available(), available)
        << (display ? display : "-") << " " << (wayland ? wayland : "-") << " "
        << (platform ? platform : "-");
  }
}

}  // namespace
