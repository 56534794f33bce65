/*
 * Turns the server list text into server entries, lays them out as a slot table and writes them
 * back as text, and answers two questions on the controller state. decode_server_list reads the
 * lines from list_lines, checks each name with is_server_name and each count with count_of, and
 * merges repeated names into the earlier entry. build_slot_table must run on the decoded entries
 * before first_slot_of_server is asked, since it is what sets each entry's first_slot.
 * server_list_text writes every entry back as "name/slots/threads", which decodes to the same
 * entries.
 */
#include "heron/servers/server_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::heron {

namespace {

constexpr std::string_view kBadServerName = "The server name is not valid: ";
constexpr std::string_view kTooManySlots = "Too many task slots have been given for server ";

// Returns the count that the text gives: a number that is not negative, rounded halves to
// even; nothing for any other text or a count beyond 32 bits.
std::optional<long long> count_of(std::string_view text) {
  // Text that parse_number rejects, or a negative number, gives nothing, so the caller keeps its
  // default.
  const auto value = parse_number(text);
  if (!value || *value < 0) return std::nullopt;
  // In the default rounding mode halves go to even: "2.5" gives 2 and "3.5" gives 4.
  const double rounded = std::nearbyint(*value);
  // Anything above the largest int is refused, so the later casts to int cannot overflow.
  if (rounded > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<long long>(rounded);
}

}  // namespace

bool is_server_name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

std::vector<std::string_view> list_lines(std::string_view text) {
  std::vector<std::string_view> lines = split_text(text, '\n');
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return lines;
}

Result<DecodedServerList> decode_server_list(std::string_view text) {
  DecodedServerList list;
  for (const std::string_view line : list_lines(text)) {
    // An empty line ends the list: the lines after it are ignored, not refused.
    if (line.empty()) break;
    const auto first = line.find('/');
    // Without a slash the whole trimmed line is the name; with one, the untrimmed text before it
    // is, so "a /2" names "a " and is refused below.
    const std::string_view name =
        first == std::string_view::npos ? trim_blanks(line) : line.substr(0, first);
    if (trim_blanks(name).empty()) break;
    if (!is_server_name(name)) {
      return Failure(std::string(kBadServerName) + std::string(name));
    }
    int slots = 1;
    int threads = 0;
    if (first != std::string_view::npos) {
      const std::string_view rest = line.substr(first + 1);
      const auto second = rest.find('/');
      // A count that does not read, as in "srv/x/4", leaves 1 slot; that line still gets 4
      // threads. "srv/0" gives 0 slots.
      if (const auto count = count_of(rest.substr(0, second))) {
        if (*count > kMaxSlotsPerServer) {
          return Failure(std::string(kTooManySlots) + std::string(name));
        }
        slots = static_cast<int>(*count);
      }
      if (second != std::string_view::npos) {
        if (const auto count = count_of(rest.substr(second + 1)))
          threads = static_cast<int>(*count);
      }
    }
    // Names match case-blind after trimming, so "Node1" and "node1" are one server.
    auto earlier =
        std::find_if(list.servers.begin(), list.servers.end(), [&](const ServerEntry& server) {
          return equal_case_blind(trim_blanks(server.name), trim_blanks(name));
        });
    // With "a/3/2" then "A/5/8", server a ends with 4 slots and 8 threads, and the entry keeps its
    // first spelling.
    if (earlier != list.servers.end()) {
      // A repeated name is one more slot, whatever count its line gives.
      if (earlier->slot_count >= kMaxSlotsPerServer) {
        return Failure(std::string(kTooManySlots) + earlier->name);
      }
      earlier->slot_count += 1;
      earlier->threads = std::max(earlier->threads, threads);
      list.merged = true;
      continue;
    }
    ServerEntry server;
    server.name = std::string(name);
    server.slot_count = slots;
    server.threads = threads;
    list.servers.push_back(std::move(server));
  }
  return list;
}

// Slot numbers run from 1 across the whole table, so the record for slot n sits at index n-1. With
// a (2 slots) and b (3 slots), a's first_slot is 1 and b's is 3. In each record, server_index
// counts from 1 and slot_number from 0 within its server.
std::vector<TaskServerSlot> build_slot_table(std::vector<ServerEntry>& servers) {
  std::vector<TaskServerSlot> slots;
  int next = 1;
  for (size_t i = 0; i < servers.size(); ++i) {
    ServerEntry& server = servers[i];
    server.first_slot = next;
    for (int k = 0; k < server.slot_count; ++k) {
      TaskServerSlot slot;
      slot.server_name = server.name;
      slot.server_index = static_cast<int>(i + 1);
      slot.slot_number = k;
      slot.threads = server.threads;
      slots.push_back(std::move(slot));
    }
    next += server.slot_count;
  }
  return slots;
}

std::string server_list_text(const std::vector<ServerEntry>& servers) {
  std::string text;
  for (const ServerEntry& server : servers) {
    // The separator goes only between entries, so no line end is left at the end.
    if (!text.empty()) text += "\r\n";
    text +=
        server.name + "/" + integer_text(server.slot_count) + "/" + integer_text(server.threads);
  }
  return text;
}

// Gives "a/0" for the first slot of server a.
std::string TaskServerSlot::label() const { return server_name + "/" + integer_text(slot_number); }

// server_index counts from 1, as in the slot table. An index out of range, or a server with no
// slots (a count of 0), gives nothing.
std::optional<int> first_slot_of_server(const ControllerState& state, int server_index) {
  if (server_index < 1 || server_index > static_cast<int>(state.servers.size()))
    return std::nullopt;
  const ServerEntry& server = state.servers[server_index - 1];
  if (server.slot_count < 1) return std::nullopt;
  return server.first_slot;
}

bool run_complete(const ControllerState& state) {
  // A run with no tasks is never complete.
  if (state.tasks.empty()) return false;
  for (const auto& task : state.tasks) {
    if (task.state != TaskState::assembled) return false;
  }
  return true;
}

}  // namespace ostrel::heron
