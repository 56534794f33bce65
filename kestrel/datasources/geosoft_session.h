// The one Geosoft session of the program: the test for a usable installation, opening and
// closing the session, showing the session's pending error, and the text of one element of
// a channel's values. Messages go through the prompt.
//
// On this system the Geosoft backend is unavailable, so the test fails and the session does
// not start; tests drive the same code through the in-memory backend.
#pragma once

#include <cstdint>
#include <string>

#include "common/prompt.h"
#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::kestrel {

// A real not above this is a dummy.
inline constexpr double kGeosoftRealDummy = -1.0E30;
// An integer not above this is a dummy.
inline constexpr int32_t kGeosoftIntegerDummy = -214748360;

class GeosoftSession {
 public:
  GeosoftSession(platform::GeosoftEnvironment& environment, Prompt& prompt,
                 std::string program_name);
  ~GeosoftSession();
  GeosoftSession(const GeosoftSession&) = delete;
  GeosoftSession& operator=(const GeosoftSession&) = delete;

  // Returns 0 when the session library is found and its version is 6.3.0.2665 or later
  // (compared number by number), else -1. Shows nothing.
  int check_geodist_version();
  // Returns 0 when a session is open or could be opened, else -1.
  int check_OASIS();
  // Opens the session, or closes it when one is open (the status is then left alone).
  void open_oasis_session(int& status);
  // Destroys the session, when one is open.
  void close_oasis_session();
  // Shows the session's pending error, if any, and then sets the status to -1.
  void report_geosoft_error(int& status);

  // Returns the session handle, 0 while none is open.
  int32_t handle() const { return handle_; }
  platform::GeosoftEnvironment& environment() { return environment_; }
  Prompt& prompt() { return prompt_; }

 private:
  platform::GeosoftEnvironment& environment_;
  Prompt& prompt_;
  std::string program_name_;
  int32_t handle_ = 0;
};

// Returns the text of element `index` of the values read with the given type code: "*" for a
// dummy and for a failed read (which sets the real to -1.0E32 for text and real elements, the
// integer to -214748360 for integer elements). A real is written with `decimals` decimals, or
// in the general form when decimals is below 0; an integer in full; a text cut at its first
// NUL and trimmed. The value read is also stored in `integer` or `real`.
std::string get_vv_value_text(const platform::GeosoftValues& values, int32_t type,
                              std::int64_t index, int32_t& integer, double& real, int decimals);

}  // namespace ostrel::kestrel
