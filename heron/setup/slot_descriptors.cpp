/*
 * Counts the open files a run's task slots need and words the refusal when they would pass Heron's
 * soft limit. slot_descriptors splits the slots of the decoded server list into this computer's
 * and other computers'. It gives each a cost per slot, which for a slot on another computer
 * depends on Use RPC. open_file_limit_fault adds Heron's kept share, compares the total with the
 * limit and builds one message that names each group, the total and how to raise the limit.
 */
#include "heron/setup/slot_descriptors.h"

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::heron {

namespace {

// What a slot holds, as its part of the message says it.
constexpr const char* kRemotePipe = "its pipe to the task server and the error file of its ssh";
constexpr const char* kLocalPipe = "its pipe to the task server";
constexpr const char* kRemoteStart = "the output pipe and the error file of its ssh";
constexpr const char* kLocalStart = "the handle of its task's program";

// Picks the singular or plural from slots. For example, (1, "on this computer", 1, kLocalPipe)
// gives "1 slot on this computer holds 1 each (its pipe to the task server)", and 3 slots give "3
// slots on this computer hold 1 each (...)".
std::string slots_text(int slots, const char* where, int each, const char* what) {
  return integer_text(slots) + (slots == 1 ? " slot " : " slots ") + where + " hold" +
         (slots == 1 ? "s " : " ") + integer_text(each) + " each (" + what + ")";
}

}  // namespace

SlotDescriptors slot_descriptors(const ControllerState& state, const std::string& computer_name) {
  SlotDescriptors need;
  const bool use_rpc = state.settings.use_rpc;
  need.per_remote = use_rpc ? 2 : 3;
  need.per_local = 1;
  for (const auto& server : state.servers) {
    // A server with no slots adds nothing. A server whose name equals computer_name in any letter
    // case adds its slots to local_slots.
    if (server.slot_count < 1) continue;
    (equal_case_blind(server.name, computer_name) ? need.local_slots : need.remote_slots) +=
        server.slot_count;
  }
  return need;
}

std::string open_file_limit_fault(const SlotDescriptors& need, bool use_rpc,
                                  const platform::OpenFileLimit& limit) {
  const long long total = need.total();
  // A total equal to the soft limit still fits, so the result is the empty string.
  if (total <= limit.soft) return {};
  std::string parts;
  if (need.remote_slots > 0) {
    parts += slots_text(need.remote_slots, "on other computers", need.per_remote,
                        use_rpc ? kRemotePipe : kRemoteStart) +
             ", ";
  }
  if (need.local_slots > 0) {
    parts += slots_text(need.local_slots, "on this computer", need.per_local,
                        use_rpc ? kLocalPipe : kLocalStart) +
             ", ";
  }
  const std::string needed = integer_text(total);
  // Within the hard limit, ulimit in the starting shell is enough; above it the hard limit must be
  // raised first. For example, with soft 1024 and hard 4096, a total of 1064 gives the first form,
  // while 5000 gives the second, naming 4096.
  const std::string raise =
      total <= limit.hard
          ? "\"ulimit -n " + needed + "\" in the shell that starts Heron"
          : "a higher hard limit (now " + integer_text(limit.hard) +
                "): a \"nofile\" line for Heron's user in /etc/security/limits.conf, taken at "
                "the next login, then \"ulimit -n " +
                needed + "\"";
  const int slots = need.remote_slots + need.local_slots;
  return "The " + integer_text(slots) + (slots == 1 ? " task slot needs" : " task slots need") +
         " more open files than Heron may have: " + parts + "and " + integer_text(kOwnDescriptors) +
         " are kept for Heron's own files, " + needed +
         " in all, while Heron's limit of open files is " + integer_text(limit.soft) +
         ". Raise the limit to at least " + needed + " (" + raise + "), or use fewer slots.";
}

}  // namespace ostrel::heron
