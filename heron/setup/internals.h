// What the set-up's files take from one another: its stages
// (stages.cpp), the servers and slots it opens (servers.cpp) and the job it
// claims with the earlier results and kept tasks it finds (job_claim.cpp). Not for use
// outside them.
#pragma once

#include <string>

#include "heron/run/context.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron::detail {

// stages.cpp
void stage(RunContext& run, int number, const char* action);
void end_setup(RunContext& run);
int slot_total(const RunContext& run);
void finish_setup(RunContext& run);

// servers.cpp
void prepare_servers(RunContext& run);
void open_due_pipes(RunContext& run);
void open_slots(RunContext& run);
bool pipes_settled(const RunContext& run);
void fail_server(RunContext& run, int index, const std::string& reason);
void look_for_listing(RunContext& run);
void finish_opening(RunContext& run);
std::string server_failures(const RunContext& run);

// job_claim.cpp
void choose_resume(RunContext& run);
bool may_replace_earlier_results(RunContext& run);
void delete_earlier_results(RunContext& run);
void take_matrix_back(RunContext& run);
void take_over_kept_tasks(RunContext& run, bool take);
bool take_unused_job(RunContext& run, const SettingsBoxes& boxes);

}  // namespace ostrel::heron::detail
