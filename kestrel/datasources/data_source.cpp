/*
 * Grows and fills the 1-based field arrays of a source, releases a held Geosoft database's channel
 * locks and handle when it goes, and clears what a source holds open. add_field relies on
 * ensure_field_capacity to make index field_count + 1 valid before it raises the count.
 */
#include "kestrel/datasources/data_source.h"

#include "kestrel/datasources/odbc_connection.h"

namespace ostrel::kestrel {

namespace {

constexpr int32_t kFieldCapacitySlack = 512;

void resize_fields(data_source_def& source, int32_t size) {
  const auto count = static_cast<std::size_t>(size);
  source.fields.resize(count);
  source.field_names.resize(count);
  source.field_values.resize(count);
  source.field_capacity = size;
}

}  // namespace

void ensure_field_capacity(int32_t needed, data_source_def& source) {
  if (needed < 0) needed = 0;
  // With no capacity yet, the arrays are emptied before sizing, so no earlier element survives.
  if (source.field_capacity <= 0) {
    source.fields.clear();
    source.field_names.clear();
    source.field_values.clear();
    resize_fields(source, needed + kFieldCapacitySlack);
  } else if (static_cast<int64_t>(source.fields.size()) - 1 < needed) {
    resize_fields(source, needed + kFieldCapacitySlack);
  }
}

field_def& add_field(data_source_def& source, std::string name, int32_t type) {
  ensure_field_capacity(source.field_count + 1, source);
  // The count rises before indexing, so element 0 stays unused and the new field lands at the new
  // count.
  field_def& field = source.fields[static_cast<std::size_t>(++source.field_count)];
  field = field_def{};
  source.field_names[static_cast<std::size_t>(source.field_count)] = name;
  field.name = std::move(name);
  field.type = type;
  return field;
}

GeosoftDatabase::~GeosoftDatabase() {
  // The channel locks are released before the database handle is closed.
  for (int32_t symbol : locked_) environment_->unlock_channel(handle_, symbol);
  if (handle_ != 0) environment_->close_database(handle_);
}

bool GeosoftDatabase::lock(int32_t symbol) {
  // A symbol already held returns true without a second lock, so locked_ holds each symbol once.
  for (int32_t held : locked_)
    if (held == symbol) return true;
  if (!environment_->lock_channel(handle_, symbol)) return false;
  locked_.push_back(symbol);
  return true;
}

open_data_source::open_data_source() = default;
open_data_source::~open_data_source() = default;
open_data_source::open_data_source(open_data_source&&) noexcept = default;
open_data_source& open_data_source::operator=(open_data_source&&) noexcept = default;

void close_data_source(open_data_source& held, int& status) {
  held.geosoft.reset();
  held.odbc.reset();
  held.text_file = TextFile();
  status = 0;
}

}  // namespace ostrel::kestrel
