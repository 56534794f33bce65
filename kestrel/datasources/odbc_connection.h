// Connections to Access files and ODBC sources through unixODBC.
//
// An Access file is opened with the MDBTools driver. That driver, like the SQLite one, reads
// an attribute value literally up to the next ";" and does not take braces off, so the
// file's path is passed bare and a path that holds ";", "{", "}" or a NUL is refused rather
// than allowed to add attributes. A DSN is opened by name (SQLConnect), with no connection
// string at all. Built connection strings for drivers that read braced values brace every
// value and refuse a "}" in one. There is no built-in user or password: only the user's own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure/failure.h"

namespace ostrel::kestrel {

// A failed call, with its first diagnostic: what() is the driver's text. A subclass because
// the message Kestrel shows gives the driver's error number.
class odbc_failure : public FailureKind<odbc_failure> {
 public:
  odbc_failure(std::string text, int32_t native, std::string state)
      : FailureKind(std::move(text)), native_(native), state_(std::move(state)) {}
  // Returns the driver's error number.
  int32_t native() const { return native_; }
  // Returns the five-character SQL state.
  const std::string& state() const { return state_; }

 private:
  int32_t native_;
  std::string state_;
};

// Where a source is.
struct odbc_source {
  enum class form {
    access_file,        // `text` is the path of an .mdb or .accdb file
    dsn,                // `text` is a data source name
    connection_string,  // `text` is a whole connection string as the user gave it
  };
  form how = form::dsn;
  std::string text;
  std::string user;  // the user's own login, empty for none
  std::string password;
};

// The driver name that Access files are opened with.
inline constexpr std::string_view kAccessDriver = "MDBTools";

// Returns "KEY={value};..." with every value braced, or nothing when a value holds "}" or a
// NUL, or a key holds anything but letters, digits, blanks and "_".
std::optional<std::string> braced_connection_string(
    const std::vector<std::pair<std::string, std::string>>& attributes);

// Returns the connection string for an Access file, or nothing when the path cannot be
// carried safely (see above).
std::optional<std::string> access_connection_string(std::string_view path);

class OdbcConnection {
 public:
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Opens the source; throws odbc_failure when it cannot be opened.
  static std::unique_ptr<OdbcConnection> open(const odbc_source& source);

  // The connection handle (an SQLHDBC).
  void* handle() const { return connection_; }

 private:
  OdbcConnection() = default;
  void* environment_ = nullptr;
  void* connection_ = nullptr;
  bool connected_ = false;
};

// Returns the failure the first diagnostic of a handle of the given type (SQL_HANDLE_*)
// describes; without one its state is empty.
odbc_failure odbc_diagnostic(int16_t handle_type, void* handle);

}  // namespace ostrel::kestrel
