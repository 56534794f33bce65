/*
 * These tests check the Geosoft session wrapper and the text made from channel values. The library
 * version test compares each dotted number in turn, and the session opens once, reporting any
 * error pending at start. The session is closed by open_oasis_session when already open, and by
 * its destructor. get_vv_value_text turns one value into text by channel type, marks dummies and
 * reads past the end as "*", and leaves the number it read in its integer or real argument.
 */
#include "kestrel/datasources/geosoft_session.h"

#include <gtest/gtest.h>

#include "common/recording_prompt.h"
#include "platform/geosoft/fake_geosoft.h"

namespace ostrel::kestrel {
namespace {

using namespace std::string_literals;

// Versions are compared against 6.3.0.2665 one number at a time, so 10.1 passes where a text
// comparison with "6" would not. Trailing NULs are ignored. An empty or absent version fails, and
// a failure raises no message.
TEST(GeosoftSession, VersionTestComparesNumberByNumber) {
  const struct {
    std::optional<std::string> version;
    int status;
  } cases[] = {
      {"6.3.0.2665", 0},      {"6.3.0.2664", -1}, {"7.0.0.0", 0},     {"10.1.0.0", 0},
      {"6.3.0.2665\0\0"s, 0}, {"", -1},           {std::nullopt, -1},
  };
  for (const auto& each : cases) {
    platform::FakeGeosoft geosoft;
    geosoft.library_version = each.version;
    RecordingPrompt prompt;
    GeosoftSession session(geosoft, prompt, "kestrel");
    EXPECT_EQ(session.check_geodist_version(), each.status) << each.version.value_or("none");
    EXPECT_TRUE(prompt.entries().empty());
  }
}

// The version test fails without a message. Opening fails with one message and leaves the handle
// at 0.
TEST(GeosoftSession, UnavailableBackendFailsTheTestAndTheSession) {
  const auto geosoft = platform::make_unavailable_geosoft();
  RecordingPrompt prompt;
  GeosoftSession session(*geosoft, prompt, "kestrel");
  EXPECT_EQ(session.check_geodist_version(), -1);
  EXPECT_TRUE(prompt.entries().empty());
  EXPECT_EQ(session.check_OASIS(), -1);
  EXPECT_EQ(session.handle(), 0);
  ASSERT_EQ(prompt.texts(), std::vector<std::string>{
                                "Unable to start OASIS object. Please ensure that the OASIS API "
                                "directory is in your path."});
}

// An error pending at start is reported with its NUL-ended texts cut, and the check fails, yet the
// session stays open with a nonzero handle.
TEST(GeosoftSession, OpensOnceReportsAPendingErrorAndTogglesClosed) {
  platform::FakeGeosoft geosoft;
  geosoft.error_on_start = platform::GeosoftError{27, "db.c\0junk"s, "no licence\0\0"s};
  RecordingPrompt prompt;
  {
    GeosoftSession session(geosoft, prompt, "kestrel");
    EXPECT_EQ(session.check_OASIS(), -1);
    EXPECT_NE(session.handle(), 0);
    EXPECT_EQ(prompt.last_text(), "Geosoft error: 27 in module db.c description no licence");
    // Once open, the check passes without a second session.
    EXPECT_EQ(session.check_OASIS(), 0);
    EXPECT_EQ(geosoft.sessions_open(), 1);
    int status = 5;
    // When a session is open, this call closes it instead of opening one.
    session.open_oasis_session(status);  // closes the open session, status left alone
    EXPECT_EQ(status, 5);
    EXPECT_EQ(session.handle(), 0);
    EXPECT_EQ(geosoft.sessions_open(), 0);
    geosoft.error_on_start.reset();
    // With the error cleared, the check opens a new session.
    EXPECT_EQ(session.check_OASIS(), 0);
  }
  EXPECT_EQ(geosoft.sessions_open(), 0);  // the session is destroyed with its owner
}

// The last argument sets the decimals, and -1 gives full precision. The real or integer argument
// receives the number read. Reading past the end gives "*" and stores -1.0E32 for reals and texts,
// or -214748360 for integers.
TEST(GeosoftValueText, DummiesFailedReadsDecimalsAndTexts) {
  platform::GeosoftValues reals{.type = 6, .reals = {-1.0E32, 12.5, -1.0E30}};
  platform::GeosoftValues integers{.type = 2,
                                   .integers = {-2147483647, -214748360, -214748359, 42}};
  platform::GeosoftValues texts{.type = -8, .texts = {"abc\0\0\0\0\0"s, "  ab cd  ", "123456789"}};
  int32_t integer = 0;
  double real = 0;
  EXPECT_EQ(get_vv_value_text(reals, 6, 0, integer, real, 2), "*");
  EXPECT_EQ(get_vv_value_text(reals, 6, 1, integer, real, 2), "12.50");
  EXPECT_EQ(real, 12.5);
  EXPECT_EQ(get_vv_value_text(reals, 6, 1, integer, real, -1), "12.5");
  // -1.0E30 is shown as a dummy as well as -1.0E32.
  EXPECT_EQ(get_vv_value_text(reals, 6, 2, integer, real, 2), "*");
  EXPECT_EQ(get_vv_value_text(reals, 6, 3, integer, real, 2), "*");
  EXPECT_EQ(real, -1.0E32);
  EXPECT_EQ(get_vv_value_text(integers, 2, 0, integer, real, 2), "*");
  // -214748360 and below show as "*"; -214748359 is the first integer shown.
  EXPECT_EQ(get_vv_value_text(integers, 2, 1, integer, real, 2), "*");
  EXPECT_EQ(get_vv_value_text(integers, 2, 2, integer, real, 2), "-214748359");
  EXPECT_EQ(get_vv_value_text(integers, 2, 3, integer, real, 2), "42");
  EXPECT_EQ(integer, 42);
  EXPECT_EQ(get_vv_value_text(integers, 2, -1, integer, real, 2), "*");
  EXPECT_EQ(integer, -214748360);
  // For texts of type -8, trailing NULs and surrounding blanks are dropped, and longer texts are
  // cut to 8 characters.
  EXPECT_EQ(get_vv_value_text(texts, -8, 0, integer, real, 2), "abc");
  EXPECT_EQ(get_vv_value_text(texts, -8, 1, integer, real, 2), "ab cd");
  EXPECT_EQ(get_vv_value_text(texts, -8, 2, integer, real, 2), "12345678");
  real = 0;
  EXPECT_EQ(get_vv_value_text(texts, -8, 3, integer, real, 2), "*");
  EXPECT_EQ(real, -1.0E32);
}

}  // namespace
}  // namespace ostrel::kestrel
