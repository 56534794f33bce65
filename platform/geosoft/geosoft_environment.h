// The Geosoft programming interface as Kestrel uses it: the session library's version, one
// session with its pending error, and databases read channel by channel, line by line.
//
// Geosoft's libraries exist only on Windows, so the system's own backend is "unavailable":
// the session library is never found and no session can be started. The in-memory backend
// of fake_geosoft.h stands in for a database in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// A pending error of the session.
struct GeosoftError {
  int32_t number = 0;
  std::string module;
  std::string text;
};

// One channel of a database as its list gives it.
struct GeosoftChannel {
  std::string name;     // as stored: may be empty or hold control characters
  int32_t type = 0;     // below 0 a text of -type characters, 0 to 3 an integer, above 3 a real
  int32_t columns = 1;  // above 1 for an array channel: the elements of each row
};

// The values of one channel on one line: rows of `columns` elements, row after row. Only the
// vector that suits the type is filled; texts keep the NUL padding they were stored with.
struct GeosoftValues {
  int32_t type = 0;
  int32_t columns = 1;
  std::vector<double> reals{};
  std::vector<int32_t> integers{};
  std::vector<std::string> texts{};

  // Returns the element count of the vector that suits the type.
  std::size_t size() const;
  // Returns the number of rows (whole or not).
  int32_t rows() const;
};

// Handles are positive; 0 means "none" or a failure.
class GeosoftEnvironment {
 public:
  virtual ~GeosoftEnvironment() = default;

  // Returns the version text of the session library found on the search path ("6.3.0.2665"),
  // or nothing when the library is not found.
  virtual std::optional<std::string> session_library_version() = 0;

  // Creates the session for the program; returns its handle, 0 when it cannot be started.
  virtual int32_t create_session(std::string_view program, std::string_view version) = 0;
  virtual void destroy_session(int32_t session) = 0;
  // Returns and clears the session's pending error, if any.
  virtual std::optional<GeosoftError> take_error(int32_t session) = 0;

  // Opens a database; returns its handle, 0 when it cannot be opened. The user and password
  // are the user's own; empty ones leave the login to the installation.
  virtual int32_t open_database(int32_t session, std::string_view path, std::string_view user,
                                std::string_view password) = 0;
  // Returns the reason code why a database cannot be opened (0 when it can).
  virtual int32_t can_open_database(int32_t session, std::string_view path) = 0;
  virtual void close_database(int32_t database) = 0;

  // Returns the database's channels in list order.
  virtual std::vector<GeosoftChannel> channels(int32_t database) = 0;
  // Returns the texts of the database's line list, in list order, as the list holds them.
  virtual std::vector<std::string> line_list(int32_t database) = 0;
  // Returns the symbol of the channel of that name, 0 when there is none.
  virtual int32_t find_channel(int32_t database, std::string_view name) = 0;
  // Locks a channel for reading; returns false when it cannot be locked.
  virtual bool lock_channel(int32_t database, int32_t symbol) = 0;
  virtual void unlock_channel(int32_t database, int32_t symbol) = 0;
  // Returns the channel's values on the line named by its list text, nothing when the read
  // fails.
  virtual std::optional<GeosoftValues> read_channel(int32_t database, std::string_view line,
                                                    int32_t symbol) = 0;
};

// Returns the backend of this system: the session library is not found, no session starts
// and no database opens.
std::unique_ptr<GeosoftEnvironment> make_unavailable_geosoft();

}  // namespace ostrel::platform
