// The steps of following a task that the routing of outcomes and the run's end take as
// well (task_following.cpp). Not for use outside the parts of the run's tick.
#pragma once

#include <string>

#include "heron/run/context.h"

namespace ostrel::heron::detail {

void confirm_start(RunContext& run, int s, long long process_id = 0);
void task_not_started(RunContext& run, int s, const std::string& why, bool slot_to_blame = true);
void hold_task(RunContext& run, int s, const std::string& why);
bool complete_task(RunContext& run, int s);
void ask_task_state(RunContext& run, int s, bool hung = false);
void judge_task_state(RunContext& run, int s, const std::string& reply, bool stop);
void probe_failed(RunContext& run, int s, const std::string& why);
void slot_answers_again(RunContext& run, int s);

}  // namespace ostrel::heron::detail
