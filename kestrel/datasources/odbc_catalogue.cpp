/*
 * Lists the tables and views of an ODBC data source, and the columns of one table, through the
 * ODBC catalogue functions. Each query gets its own statement handle, which is freed when it
 * leaves scope. list_table_columns escapes the table name with the driver's escape text and keeps
 * only the rows that name exactly that table in one catalogue and schema. When that finds nothing,
 * it asks again with the bare name.
 */
#include "kestrel/datasources/odbc_catalogue.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>

namespace ostrel::kestrel {

namespace {

// Catalogue result columns (the same in every driver).
constexpr SQLUSMALLINT kCatalogColumn = 1;
constexpr SQLUSMALLINT kSchemaColumn = 2;
constexpr SQLUSMALLINT kTableNameColumn = 3;
constexpr SQLUSMALLINT kTableTypeColumn = 4;
// Column 4 is the table type in the SQLTables result and the column name in the SQLColumns result.
constexpr SQLUSMALLINT kColumnNameColumn = 4;
constexpr SQLUSMALLINT kDataTypeColumn = 5;
constexpr SQLUSMALLINT kTypeNameColumn = 6;

struct StatementFree {
  void operator()(void* statement) const { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
};
using Statement = std::unique_ptr<void, StatementFree>;

Statement new_statement(OdbcConnection& connection) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &statement)))
    throw odbc_diagnostic(SQL_HANDLE_DBC, connection.handle());
  return Statement(statement);
}

// Returns a text column of the current row, empty when it is NULL.
std::string text_column(void* statement, SQLUSMALLINT column) {
  std::string text;
  // Each call returns at most 511 characters and a NUL; a longer value comes back truncated with
  // SQL_SUCCESS_WITH_INFO, and the loop asks again for the rest.
  char buffer[512];
  SQLLEN length = 0;
  for (;;) {
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
    // A NULL column ends the read with an empty text; a failed call ends it with the text gathered
    // so far.
    if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) break;
    // When the remaining length is unknown or too long for the buffer, the buffer was filled up to
    // the NUL; otherwise length is the size of the final piece.
    const std::size_t got = (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buffer))
                                ? sizeof buffer - 1
                                : static_cast<std::size_t>(length);
    text.append(buffer, got);
    if (rc != SQL_SUCCESS_WITH_INFO) break;
  }
  return text;
}

std::string search_escape(OdbcConnection& connection) {
  char escape[8] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection.handle(), SQL_SEARCH_PATTERN_ESCAPE, escape,
                                sizeof escape, &length)))
    return {};
  // On failure the escape is empty, and escape_search_pattern then passes names through unchanged.
  return std::string(escape);
}

// Runs SQLColumns for the pattern and keeps the rows of the table named exactly `table`,
// from the first catalogue and schema that holds one.
std::vector<source_column> columns_matching(OdbcConnection& connection, std::string pattern,
                                            std::string_view table) {
  Statement statement = new_statement(connection);
  // With SQL_ATTR_METADATA_ID false the table name is read as a search pattern, and null catalogue
  // and schema arguments match all.
  SQLSetStmtAttr(statement.get(), SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0);
  const SQLRETURN rc = SQLColumns(statement.get(), nullptr, 0, nullptr, 0,
                                  reinterpret_cast<SQLCHAR*>(pattern.data()),
                                  static_cast<SQLSMALLINT>(pattern.size()), nullptr, 0);
  if (!SQL_SUCCEEDED(rc)) throw odbc_diagnostic(SQL_HANDLE_STMT, statement.get());
  std::vector<source_column> columns;
  std::optional<std::pair<std::string, std::string>> owner;
  while (SQL_SUCCEEDED(SQLFetch(statement.get()))) {
    // An unescaped 'a_b' also matches 'axb', so only the exact name is kept.
    if (text_column(statement.get(), kTableNameColumn) != table) continue;
    std::pair<std::string, std::string> here{text_column(statement.get(), kCatalogColumn),
                                             text_column(statement.get(), kSchemaColumn)};
    // The first catalogue and schema that hold the table are kept; same-named tables elsewhere are
    // skipped so their columns are not mixed in.
    if (!owner) owner = here;
    if (here != *owner) continue;
    source_column column;
    column.name = text_column(statement.get(), kColumnNameColumn);
    SQLSMALLINT type = 0;
    SQLLEN length = 0;
    // When DATA_TYPE is NULL or unreadable, column.type keeps its default.
    if (SQL_SUCCEEDED(
            SQLGetData(statement.get(), kDataTypeColumn, SQL_C_SSHORT, &type, 0, &length)) &&
        length != SQL_NULL_DATA)
      column.type = type;
    column.type_name = text_column(statement.get(), kTypeNameColumn);
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

std::string escape_search_pattern(std::string_view name, std::string_view escape) {
  if (escape.empty()) return std::string(name);
  std::string pattern;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // With the escape '\', 'a_b%' becomes 'a\_b\%', and a '\' already in the name is doubled.
    if (name[i] == '_' || name[i] == '%' || name.substr(i, escape.size()) == escape)
      pattern += escape;
    pattern += name[i];
  }
  return pattern;
}

std::vector<source_table> list_source_tables(OdbcConnection& connection) {
  Statement statement = new_statement(connection);
  if (!SQL_SUCCEEDED(SQLTables(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
    throw odbc_diagnostic(SQL_HANDLE_STMT, statement.get());
  std::vector<source_table> tables;
  while (SQL_SUCCEEDED(SQLFetch(statement.get()))) {
    const std::string type = text_column(statement.get(), kTableTypeColumn);
    // Only the TABLE and VIEW types are kept, compared exactly.
    if (type != "TABLE" && type != "VIEW") continue;
    tables.push_back({text_column(statement.get(), kTableNameColumn), type == "VIEW"});
  }
  return tables;
}

std::vector<source_column> list_table_columns(OdbcConnection& connection, std::string_view table) {
  const std::string escape = search_escape(connection);
  auto columns = columns_matching(connection, escape_search_pattern(table, escape), table);
  // A driver that compares the name literally, escape characters and all, finds nothing
  // through the pattern: ask again with the bare name, still keeping only exact matches.
  if (columns.empty() && !escape.empty() && escape_search_pattern(table, escape) != table)
    columns = columns_matching(connection, std::string(table), table);
  return columns;
}

}  // namespace ostrel::kestrel
