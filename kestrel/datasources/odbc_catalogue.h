// What an Access or ODBC source holds, through the driver's catalogue calls only: its tables
// and queries (views), and the columns of one of them. A table's name is never put into SQL:
// it goes to the catalogue as a search pattern with "_" and "%" escaped, and only the rows
// whose table name is exactly the one asked for are kept, so "a_b" never lists "axb".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/datasources/odbc_connection.h"

namespace ostrel::kestrel {

struct source_table {
  std::string name;
  bool is_query = false;  // a view or stored query rather than a table
  friend bool operator==(const source_table&, const source_table&) = default;
};

struct source_column {
  std::string name;
  int16_t type = 0;  // the SQL data type
  std::string type_name;
};

// Returns the source's tables and queries in the driver's order (system tables left out);
// throws odbc_failure when the catalogue cannot be read.
std::vector<source_table> list_source_tables(OdbcConnection& connection);

// Returns the columns of the table or query named exactly `table`, in their order (empty
// when there is none of that name); throws odbc_failure when the catalogue cannot be read.
std::vector<source_column> list_table_columns(OdbcConnection& connection, std::string_view table);

// Returns the name as a catalogue search pattern: "_", "%" and the escape character itself
// preceded by the escape character (the name unchanged when the driver has none).
std::string escape_search_pattern(std::string_view name, std::string_view escape);

}  // namespace ostrel::kestrel
