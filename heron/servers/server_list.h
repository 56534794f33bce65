// The server list: one server a line, "name", "name/slots" or "name/slots/threads".
// Decoding stops at the first empty line or empty name; a name seen before (case aside)
// gives the earlier server one more slot and the larger thread count. Server names are
// host names (letters, digits, ".", "-", "_", not beginning with "-"), since they reach
// pipes and remote commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "heron/run/cluster_records.h"

namespace ostrel::heron {

// The most task slots one server may have: a task server serves at most 255 pipes.
inline constexpr int kMaxSlotsPerServer = 255;

struct DecodedServerList {
  std::vector<ServerEntry> servers;  // name, slot_count and threads set
  bool merged = false;               // a repeated name was merged into an earlier server
};

// Returns true when the text is a host name as above.
bool is_server_name(std::string_view name);

// Returns the lines of a list box text, split at line ends (CR LF, or LF alone).
std::vector<std::string_view> list_lines(std::string_view text);

// Decodes the lines of the server list (the trimmed box text), or says why the list is
// refused (a name that is not a host name, too many slots for a server).
Result<DecodedServerList> decode_server_list(std::string_view text);

// Numbers the servers' first slots from 1 and returns the slot table (one record per slot,
// servers in list order).
std::vector<TaskServerSlot> build_slot_table(std::vector<ServerEntry>& servers);

// Returns the list as "name/slots/threads" lines joined by CR LF, without a final line end.
std::string server_list_text(const std::vector<ServerEntry>& servers);

}  // namespace ostrel::heron
