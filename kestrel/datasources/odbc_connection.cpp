/*
 * Builds connection strings and opens read-only ODBC connections through the driver manager. open
 * allocates an environment handle, asks for ODBC 3 behaviour, allocates a connection handle, and
 * then connects in one of two ways: by data source name with SQLConnect, or by connection string
 * with SQLDriverConnect and no prompt. An Access path is first turned into a connection string by
 * access_connection_string, and a user or password is appended as braced attributes. A failed
 * allocation, a refused input or a failed connect is thrown as odbc_failure, carrying the driver's
 * first diagnostic when there is one. The handles belong to the OdbcConnection, and its destructor
 * releases whatever open had acquired.
 */
#include "kestrel/datasources/odbc_connection.h"

#include <sql.h>
#include <sqlext.h>

namespace ostrel::kestrel {

namespace {

// The only characters a key may hold. Anything else, such as "=" or ";", makes
// braced_connection_string return nothing.
bool is_key_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ' ';
}

// The ODBC calls take non-const SQLCHAR*, so callers pass a std::string they own rather than a
// literal or a const string.
SQLCHAR* sql_text(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// The "HY000" state is not empty, so open's check for a missing diagnostic never mistakes one of
// these failures for it.
odbc_failure refused(std::string text) { return odbc_failure(std::move(text), 0, "HY000"); }

}  // namespace

std::optional<std::string> braced_connection_string(
    const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string text;
  // For example, {"UID","bob"},{"PWD","x y"} gives "UID={bob};PWD={x y};". An empty attribute list
  // gives an empty string, not nothing.
  for (const auto& [key, value] : attributes) {
    if (key.empty()) return std::nullopt;
    for (char c : key)
      if (!is_key_character(c)) return std::nullopt;
    if (value.find('}') != std::string::npos || value.find('\0') != std::string::npos)
      return std::nullopt;
    text += key + "={" + value + "};";
  }
  return text;
}

std::optional<std::string> access_connection_string(std::string_view path) {
  // The view is given an explicit length of 4 so that the NUL is part of the searched set; a plain
  // literal would end before it.
  if (path.empty() || path.find_first_of(std::string_view(";{}\0", 4)) != std::string_view::npos)
    return std::nullopt;
  if (path.front() == ' ' || path.back() == ' ') return std::nullopt;
  return "DRIVER={" + std::string(kAccessDriver) + "};DBQ=" + std::string(path) + ";";
}

odbc_failure odbc_diagnostic(int16_t handle_type, void* handle) {
  SQLCHAR state[8] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      SQLGetDiagRec(handle_type, handle, 1, state, &native, message, sizeof message, &length);
  // An empty state is what marks "no diagnostic" for callers; open tests for it.
  if (!SQL_SUCCEEDED(rc)) return odbc_failure("the driver gave no diagnostic", 0, {});
  return odbc_failure(reinterpret_cast<const char*>(message), native,
                      reinterpret_cast<const char*>(state));
}

// The steps run in reverse order of acquisition, and each runs only if its step in open got that
// far. A partly opened connection that open throws away is therefore released through the
// unique_ptr without a disconnect.
OdbcConnection::~OdbcConnection() {
  if (connected_) SQLDisconnect(connection_);
  if (connection_) SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  if (environment_) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

std::unique_ptr<OdbcConnection> OdbcConnection::open(const odbc_source& source) {
  std::unique_ptr<OdbcConnection> connection(new OdbcConnection);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &connection->environment_)))
    throw refused("cannot start the ODBC environment");
  // The ODBC version is set on the environment before the connection handle is allocated from it.
  SQLSetEnvAttr(connection->environment_, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(
          SQLAllocHandle(SQL_HANDLE_DBC, connection->environment_, &connection->connection_)))
    throw odbc_diagnostic(SQL_HANDLE_ENV, connection->environment_);
  SQLSetConnectAttr(connection->connection_, SQL_ATTR_ACCESS_MODE,
                    reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

  SQLRETURN rc = SQL_ERROR;
  if (source.how == odbc_source::form::dsn) {
    // These are copies so that sql_text can hand out mutable buffers. An empty user or password is
    // passed as a null pointer rather than as an empty string.
    std::string name = source.text, user = source.user, password = source.password;
    rc = SQLConnect(connection->connection_, sql_text(name), static_cast<SQLSMALLINT>(name.size()),
                    user.empty() ? nullptr : sql_text(user), static_cast<SQLSMALLINT>(user.size()),
                    password.empty() ? nullptr : sql_text(password),
                    static_cast<SQLSMALLINT>(password.size()));
  } else {
    std::optional<std::string> text = source.text;
    if (source.how == odbc_source::form::access_file) {
      text = access_connection_string(source.text);
      if (!text)
        throw refused("the file name cannot be passed to the Access driver: " + source.text);
    }
    if (!source.user.empty() || !source.password.empty()) {
      const auto login = braced_connection_string({{"UID", source.user}, {"PWD", source.password}});
      if (!login) throw refused("the user name or password holds a \"}\"");
      // A ";" is added when the text does not end with one, so "DSN=x" becomes
      // "DSN=x;UID={u};PWD={p};".
      if (!text->empty() && text->back() != ';') *text += ';';
      *text += *login;
    }
    SQLCHAR out[1024];
    SQLSMALLINT out_length = 0;
    rc = SQLDriverConnect(connection->connection_, nullptr, sql_text(*text),
                          static_cast<SQLSMALLINT>(text->size()), out, sizeof out, &out_length,
                          SQL_DRIVER_NOPROMPT);
  }
  if (!SQL_SUCCEEDED(rc)) {
    auto failure = odbc_diagnostic(SQL_HANDLE_DBC, connection->connection_);
    // Some drivers fail without a diagnostic record.
    if (failure.state().empty()) throw refused("the source could not be opened: " + source.text);
    throw failure;
  }
  connection->connected_ = true;
  return connection;
}

}  // namespace ostrel::kestrel
