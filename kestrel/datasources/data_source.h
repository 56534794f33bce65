// The record of the current column data source and the list of its fields, and what the
// program holds open for it (a Geosoft database with its channel locks, an ODBC connection,
// a text file) until close_data_source releases it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/text_file.h"
#include "platform/geosoft/geosoft_environment.h"

namespace ostrel::kestrel {

class OdbcConnection;

// What a source is read through.
enum class source_kind : int32_t {
  none = 0,
  access = 1,   // a table or query of an Access file
  odbc = 2,     // a table or view of an ODBC source
  geosoft = 3,  // a Geosoft database
};

// One field of a source.
struct field_def {
  std::string name;
  std::string alias;
  std::string value_text;
  bool numeric = false;
  double offset = 0;
  double scale = 0;
  int32_t type = 0;          // the channel's type code, or the column's SQL data type
  int32_t start_column = 0;  // for a Geosoft array channel, the element (from 0)
  int32_t length = 0;        // for a Geosoft channel, its column count (1 for a plain one)
};

// The current source and its field list. The arrays are indexed from 1 (element 0 is
// unused) and always have the same size, which is the field capacity.
struct data_source_def {
  std::string name;  // the file, table or query name
  source_kind kind = source_kind::none;
  int32_t field_count = 0;
  int32_t field_capacity = 0;
  std::vector<field_def> fields;
  std::vector<std::string> field_names;
  std::vector<double> field_values;
};

// Makes room for `needed` fields: arrays not yet made get needed + 512 elements; arrays whose
// last index is below the needed count grow to needed + 512, keeping their contents. The
// capacity becomes the arrays' size.
void ensure_field_capacity(int32_t needed, data_source_def& source);

// Appends a field (after making room for it) and returns it.
field_def& add_field(data_source_def& source, std::string name, int32_t type);

// A Geosoft database held open, with the channels it keeps locked; releases both when it
// goes.
class GeosoftDatabase {
 public:
  GeosoftDatabase(platform::GeosoftEnvironment& environment, int32_t handle)
      : environment_(&environment), handle_(handle) {}
  ~GeosoftDatabase();
  GeosoftDatabase(const GeosoftDatabase&) = delete;
  GeosoftDatabase& operator=(const GeosoftDatabase&) = delete;

  int32_t handle() const { return handle_; }
  platform::GeosoftEnvironment& environment() { return *environment_; }
  // Locks a channel for reading and keeps the lock until the database is closed; returns
  // false when it cannot be locked.
  bool lock(int32_t symbol);

 private:
  platform::GeosoftEnvironment* environment_;
  int32_t handle_;
  std::vector<int32_t> locked_;
};

// What the program holds open for the current source: one of each.
struct open_data_source {
  std::unique_ptr<GeosoftDatabase> geosoft;
  std::unique_ptr<OdbcConnection> odbc;
  TextFile text_file;

  open_data_source();
  ~open_data_source();
  open_data_source(open_data_source&&) noexcept;
  open_data_source& operator=(open_data_source&&) noexcept;
};

// Releases whatever is held open (channel locks, database, connection, text file); sets the
// status to 0.
void close_data_source(open_data_source& held, int& status);

}  // namespace ostrel::kestrel
