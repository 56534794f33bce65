// The relay that ssh runs on the computer of a remote pipe: it waits for a free instance of
// the local pipe, tells the caller the outcome in the hand-over byte (with the system error
// number after a refusal), then carries bytes both ways until either end closes.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/pipe_transport/pipe_options.h"

namespace ostrel::platform {

// Relays between the pipe `name` of this computer and the descriptors `in` and `out`.
// Returns 0 when the pipe was reached, else the system error number that was sent.
int run_pipe_relay(std::string_view name, std::chrono::milliseconds wait, int in, int out,
                   const PipeOptions& options = {});

}  // namespace ostrel::platform
