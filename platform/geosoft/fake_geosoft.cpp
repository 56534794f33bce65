/*
 * Implements the in-memory backend. Sessions and database handles draw on one counter that starts
 * at 1, and each open database maps its handle to the path it was added under. A channel is read
 * in this order: open_database, find_channel for its 1-based symbol, lock_channel, read_channel,
 * then unlock_channel. close_database leaves any locks in locks_.
 */
#include "platform/geosoft/fake_geosoft.h"

namespace ostrel::platform {

int32_t FakeGeosoft::create_session(std::string_view, std::string_view) {
  // A refused session returns 0 and leaves the counter and the pending error as they were.
  if (refuse_sessions) return 0;
  ++sessions_;
  // Each new session replaces any pending error with error_on_start, which may be nothing.
  pending_ = error_on_start;
  return next_handle_++;
}

void FakeGeosoft::destroy_session(int32_t session) {
  // Only positive handles count, and the count never drops below zero.
  if (session > 0 && sessions_ > 0) --sessions_;
}

// The session is ignored: one pending error serves every session, and taking it leaves nothing
// pending.
std::optional<GeosoftError> FakeGeosoft::take_error(int32_t) { return std::exchange(pending_, {}); }

int32_t FakeGeosoft::open_database(int32_t session, std::string_view path, std::string_view user,
                                   std::string_view password) {
  // Recorded before any check, so a failed open still shows the login it tried.
  last_login_ = {std::string(user), std::string(password)};
  // A nonzero answer means the path was never added, so the at below finds the database.
  if (session <= 0 || can_open_database(session, path) != 0) return 0;
  const auto& database = databases_.at(std::string(path));
  // A database with an empty user accepts any login; otherwise both user and password must match
  // exactly.
  if (!database.user.empty() && (database.user != user || database.password != password)) return 0;
  const int32_t handle = next_handle_++;
  open_[handle] = std::string(path);
  return handle;
}

int32_t FakeGeosoft::can_open_database(int32_t, std::string_view path) {
  return databases_.count(std::string(path)) ? 0 : 2;
}

void FakeGeosoft::close_database(int32_t database) { open_.erase(database); }

const FakeGeosoftDatabase* FakeGeosoft::find(int32_t database) const {
  const auto path = open_.find(database);
  if (path == open_.end()) return nullptr;
  // A handle that was closed or never made gives null, so every query on it comes back empty.
  return &databases_.at(path->second);
}

std::vector<GeosoftChannel> FakeGeosoft::channels(int32_t database) {
  const auto* db = find(database);
  return db ? db->channels : std::vector<GeosoftChannel>{};
}

std::vector<std::string> FakeGeosoft::line_list(int32_t database) {
  std::vector<std::string> texts;
  if (const auto* db = find(database))
    for (const auto& line : db->lines) texts.push_back(line.list_text);
  return texts;
}

int32_t FakeGeosoft::find_channel(int32_t database, std::string_view name) {
  const auto* db = find(database);
  if (!db) return 0;
  for (std::size_t i = 0; i < db->channels.size(); ++i)
    if (db->channels[i].name == name) return static_cast<int32_t>(i + 1);
  return 0;
}

bool FakeGeosoft::lock_channel(int32_t database, int32_t symbol) {
  const auto* db = find(database);
  if (!db || symbol < 1 || symbol > static_cast<int32_t>(db->channels.size())) return false;
  // insert gives false when the pair is already held, so a second lock of one channel fails until
  // it is unlocked.
  return locks_.insert({database, symbol}).second;
}

void FakeGeosoft::unlock_channel(int32_t database, int32_t symbol) {
  locks_.erase({database, symbol});
}

std::optional<GeosoftValues> FakeGeosoft::read_channel(int32_t database, std::string_view line,
                                                       int32_t symbol) {
  const auto* db = find(database);
  // Only a locked channel is read, and lock_channel took only symbols within the channel list.
  if (!db || !locks_.count({database, symbol})) return std::nullopt;
  const auto& channel = db->channels[symbol - 1];
  for (const auto& each : db->lines) {
    // Lines match by list text; the first match decides, and if it lacks the channel the read
    // fails without looking further.
    if (each.list_text != line) continue;
    const auto values = each.values.find(channel.name);
    if (values == each.values.end()) return std::nullopt;
    return values->second;
  }
  return std::nullopt;
}

}  // namespace ostrel::platform
