// An in-memory Geosoft backend for tests: databases made of channels and lines, a session
// library of a chosen version, sessions that can be made to fail, queued errors, and a
// record of the locks held so that tests can see every lock released.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::platform {

// One line of a fake database: its list text and the values of each channel by name. A
// channel missing from the map cannot be read on that line.
struct FakeGeosoftLine {
  std::string list_text;
  std::map<std::string, GeosoftValues> values;
};

struct FakeGeosoftDatabase {
  std::vector<GeosoftChannel> channels;
  std::vector<FakeGeosoftLine> lines;
  std::string user;  // the login the database asks for; empty: any
  std::string password;
};

class FakeGeosoft final : public GeosoftEnvironment {
 public:
  // The version of the session library; nothing: the library is not found.
  std::optional<std::string> library_version = "9.0.0.100";
  // Sessions cannot be started while this is set.
  bool refuse_sessions = false;
  // An error made pending when a session is created.
  std::optional<GeosoftError> error_on_start;

  void add_database(std::string path, FakeGeosoftDatabase database) {
    databases_[std::move(path)] = std::move(database);
  }
  // Returns the count of channel locks held, over every database.
  std::size_t locks_held() const { return locks_.size(); }
  // Returns the count of databases open.
  std::size_t databases_open() const { return open_.size(); }
  // Returns the count of sessions open.
  int sessions_open() const { return sessions_; }
  // Returns the user and password of the last open.
  const std::pair<std::string, std::string>& last_login() const { return last_login_; }

  std::optional<std::string> session_library_version() override { return library_version; }
  int32_t create_session(std::string_view program, std::string_view version) override;
  void destroy_session(int32_t session) override;
  std::optional<GeosoftError> take_error(int32_t session) override;
  int32_t open_database(int32_t session, std::string_view path, std::string_view user,
                        std::string_view password) override;
  int32_t can_open_database(int32_t session, std::string_view path) override;
  void close_database(int32_t database) override;
  std::vector<GeosoftChannel> channels(int32_t database) override;
  std::vector<std::string> line_list(int32_t database) override;
  int32_t find_channel(int32_t database, std::string_view name) override;
  bool lock_channel(int32_t database, int32_t symbol) override;
  void unlock_channel(int32_t database, int32_t symbol) override;
  std::optional<GeosoftValues> read_channel(int32_t database, std::string_view line,
                                            int32_t symbol) override;

 private:
  const FakeGeosoftDatabase* find(int32_t database) const;

  std::map<std::string, FakeGeosoftDatabase> databases_;
  std::map<int32_t, std::string> open_;  // handle -> path
  std::set<std::pair<int32_t, int32_t>> locks_;
  std::optional<GeosoftError> pending_;
  std::pair<std::string, std::string> last_login_;
  int32_t next_handle_ = 1;
  int sessions_ = 0;
};

}  // namespace ostrel::platform
