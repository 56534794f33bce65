/*
 * Manages the one Geosoft session handle: checks that the installed session library is recent
 * enough, opens or closes the session, and shows the session's pending error through the prompt.
 * The handle is 0 while no session is open; check_OASIS opens it on demand and the destructor
 * closes it. get_vv_value_text formats one element of read channel values by type code: negative
 * for text, above 3 for real, otherwise integer.
 */
#include "kestrel/datasources/geosoft_session.h"

#include <exception>

#include "common/file_version.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/value_patterns.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view kOldestSessionLibrary = "6.3.0.2665";
constexpr std::string_view kSessionVersionText = "V1.0";
constexpr std::string_view kCannotStart =
    "Unable to start OASIS object. Please ensure that the OASIS API directory is in your path.";
constexpr std::string_view kSetupFailed = "An error occured while setting up the Oasis session: ";

// Lies below the real dummy, so a caller testing the returned real also treats a failed read as a
// dummy.
constexpr double kFailedReal = -1.0E32;

}  // namespace

GeosoftSession::GeosoftSession(platform::GeosoftEnvironment& environment, Prompt& prompt,
                               std::string program_name)
    : environment_(environment), prompt_(prompt), program_name_(std::move(program_name)) {}

GeosoftSession::~GeosoftSession() { close_oasis_session(); }

int GeosoftSession::check_geodist_version() {
  const auto version = environment_.session_library_version();
  if (!version) return -1;
  const std::string text(trim_blanks(cut_at_null(*version)));
  // Blanks around the version and anything after a NUL are removed before the comparison; an empty
  // text fails.
  if (text.empty() || compare_version_texts(text, kOldestSessionLibrary) < 0) return -1;
  return 0;
}

int GeosoftSession::check_OASIS() {
  int status = 0;
  if (handle_ == 0) open_oasis_session(status);
  return status;
}

void GeosoftSession::open_oasis_session(int& status) {
  // With a session open this call closes it and leaves the status as it was, so a caller that only
  // wants a session goes through check_OASIS.
  if (handle_ != 0) {
    close_oasis_session();
    return;
  }
  status = 0;
  try {
    const int32_t handle = environment_.create_session(program_name_, kSessionVersionText);
    if (handle != 0) {
      handle_ = handle;
      // A session that starts may still leave an error pending; it is shown and sets the status to
      // -1, while the handle is kept.
      report_geosoft_error(status);
    } else {
      prompt_.show_message(kCannotStart);
      status = -1;
    }
  } catch (const std::exception& error) {
    report_geosoft_error(status);
    status = -1;
    prompt_.show_message(std::string(kSetupFailed) + error.what());
  }
}

void GeosoftSession::close_oasis_session() {
  // Only a positive handle is destroyed; any other value is just reset to 0.
  if (handle_ > 0) environment_.destroy_session(handle_);
  handle_ = 0;
}

void GeosoftSession::report_geosoft_error(int& status) {
  if (handle_ == 0) return;
  const auto error = environment_.take_error(handle_);
  if (!error) return;
  prompt_.show_message("Geosoft error: " + integer_text(error->number) + " in module " +
                       cut_at_null(error->module) + " description " + cut_at_null(error->text));
  status = -1;
}

std::string get_vv_value_text(const platform::GeosoftValues& values, int32_t type,
                              std::int64_t index, int32_t& integer, double& real, int decimals) {
  // A negative index fails the range test of whichever branch runs below.
  const bool in_range = index >= 0;
  if (type < 0) {
    if (!in_range || static_cast<std::size_t>(index) >= values.texts.size()) {
      real = kFailedReal;
      return "*";
    }
    const std::string& stored = values.texts[static_cast<std::size_t>(index)];
    // The element holds at most -type characters.
    return cut_at_null(
        std::string_view(stored).substr(0, static_cast<std::size_t>(-int64_t{type})));
  }
  if (type > 3) {
    if (!in_range || static_cast<std::size_t>(index) >= values.reals.size()) {
      real = kFailedReal;
      return "*";
    }
    real = values.reals[static_cast<std::size_t>(index)];
    // Example: -1.0E31 is below -1.0E30 and shows as "*", but the real still receives -1.0E31.
    if (real <= kGeosoftRealDummy) return "*";
    if (decimals < 0) return std::string(trim_blanks(general_text(real)));
    return format_decimals(real, decimals);
  }
  if (!in_range || static_cast<std::size_t>(index) >= values.integers.size()) {
    integer = kGeosoftIntegerDummy;
    return "*";
  }
  integer = values.integers[static_cast<std::size_t>(index)];
  // As with reals, the integer receives the dummy value while its text is "*".
  if (integer <= kGeosoftIntegerDummy) return "*";
  return integer_text(integer);
}

}  // namespace ostrel::kestrel
