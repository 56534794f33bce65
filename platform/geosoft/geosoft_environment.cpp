/*
 * Supplies the backend of a system without Geosoft, whose every call fails or comes back empty,
 * and the element and row counts of GeosoftValues.
 */
#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::platform {

namespace {

class UnavailableGeosoft final : public GeosoftEnvironment {
 public:
  std::optional<std::string> session_library_version() override { return std::nullopt; }
  int32_t create_session(std::string_view, std::string_view) override { return 0; }
  void destroy_session(int32_t) override {}
  std::optional<GeosoftError> take_error(int32_t) override { return std::nullopt; }
  int32_t open_database(int32_t, std::string_view, std::string_view, std::string_view) override {
    return 0;
  }
  // -1 rather than 0, so this backend never reports that a database can be opened.
  int32_t can_open_database(int32_t, std::string_view) override { return -1; }
  void close_database(int32_t) override {}
  std::vector<GeosoftChannel> channels(int32_t) override { return {}; }
  std::vector<std::string> line_list(int32_t) override { return {}; }
  int32_t find_channel(int32_t, std::string_view) override { return 0; }
  bool lock_channel(int32_t, int32_t) override { return false; }
  void unlock_channel(int32_t, int32_t) override {}
  std::optional<GeosoftValues> read_channel(int32_t, std::string_view, int32_t) override {
    return std::nullopt;
  }
};

}  // namespace

std::size_t GeosoftValues::size() const {
  // The type picks the vector as GeosoftChannel defines it: below 0 texts, 0 to 3 integers, above
  // 3 reals.
  if (type < 0) return texts.size();
  if (type <= 3) return integers.size();
  return reals.size();
}

int32_t GeosoftValues::rows() const {
  // A columns of 0 or less counts as 1, so the division never divides by zero.
  const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : 1;
  // Rounds up: 7 elements in rows of 3 give (7 + 2) / 3 = 3 rows, the last holding one.
  return static_cast<int32_t>((size() + width - 1) / width);
}

std::unique_ptr<GeosoftEnvironment> make_unavailable_geosoft() {
  return std::make_unique<UnavailableGeosoft>();
}

}  // namespace ostrel::platform
