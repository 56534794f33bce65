// The steps of a cluster run, each a function of the run's context: the set-up, which
// waits on the initialisation, the pipes and the server tests across ticks, and the parts
// of the tick (allocation, completion, speeds, hung tasks, assembly with its estimates) and
// the clean-up. ClusterRun (cluster_run.h) calls them in order.
#pragma once

#include <string>

#include "heron/run/context.h"
#include "heron/setup/settings_boxes.h"

namespace ostrel::heron {

// --- set-up (heron/setup/stages.cpp; the servers and slots it opens: heron/setup/servers.cpp; the
// job it claims, with earlier results and kept tasks: heron/setup/job_claim.cpp) ---

// Starts a set-up (index 0: Test, 1: Start): checks the settings read from the boxes,
// makes the job folders, writes the first notes and hands out the initialisation. Returns
// false when the set-up ended here (its message has been shown).
bool begin_setup(RunContext& run, int index, const SettingsBoxes& boxes,
                 const std::string& inversion_folder);
// Clears what a run killed before its end left in the inversion folder that the set-up now
// holds: its job folder on this computer, when that holds nothing of its work
// (killed_run.cpp). Called before the set-up writes its own run record over the killed
// run's.
void clear_killed_run(RunContext& run);
// Takes the outcome of set-up work.
void take_setup_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome);
// Goes on with the set-up on a tick: tries to open pipes again, looks for a listing.
void advance_setup(RunContext& run);
// Ends a set-up that is under way (the window closes): nothing more is started.
void abandon_setup(RunContext& run);

// --- the tick (the routing of outcomes, whether the run can go on, its times and figures:
// outcome_routing.cpp; the tasks followed: task_following.cpp; the assembly:
// matrix_assembly.cpp) ---

// Takes the outcome of the run's outside work: a task's start, its server's answer whether
// it still runs or to the request to end it, a try of a slot taken out, and an assembly
// program's start or end.
void take_run_outcome(RunContext& run, const AwaitedWork& work, const StartOutcome& outcome);
// Hands the pending tasks to the free slots.
void allocate_task_to_server(RunContext& run);
// Tries again the slots taken out whose back-off has passed.
void return_slots(RunContext& run);
// Follows the running tasks: takes those whose files (and server) show they have finished,
// asks their servers how they do, and fails those whose programs ended without output.
void check_for_completed_tasks(RunContext& run);
// Finds the slowest slot speed and counts the slots that have completed tasks.
void update_speed_stats(ControllerState& state);
// Asks the servers of the tasks that ran past their limit whether they still run: one that
// does is ended, and goes elsewhere once it has; one whose server cannot end it waits on
// its slot, which is taken out.
void check_for_hung_server(RunContext& run);
// Starts an assembly over the tasks finished in a row, or follows the one under way. A
// failed assembly is undone once its program has ended; a task whose part it could not take
// is computed again, once, and any other failure ends the run. A program that failed for
// want of room on its disk, of processes or of memory (assembly_lack.h) ends the run naming
// that, and computes no task again.
void assemble_completed_tasks(RunContext& run);
// Fails the assembly under way: its program is asked to end; the assembly is undone once
// it has ended. `bad_task`, when not 0, is the task whose part it could not take.
void assembly_failed(RunContext& run, const std::string& why, int bad_task = 0);
// Puts the matrix files and the assembly file back as they were before the last assembly,
// whose tasks become finished again, not assembled.
void undo_assembly(RunContext& run);
// Returns why the matrix of a run whose every task is assembled does not agree with its
// assembly file, empty when it does: every task's range is recorded once, in order, and
// each matrix file has the size that the last line records.
std::string complete_matrix_fault(RunContext& run);
// Ends a run that can make no more progress, or whose own lack of open files or memory has
// lasted longer than its limit, naming why.
void check_run_can_go_on(RunContext& run);
// Works out the elapsed time and shows it with the time remaining.
void show_run_times(RunContext& run);
// Shows the counters, the progress bar and the share of overhead.
void show_run_figures(RunContext& run);

// --- the end (end.cpp) ---

// What the end of a run keeps of its finished tasks that are not assembled.
struct KeptTasksNote {
  std::string line;    // where they are kept; empty: there are none, and the job folder goes
  bool listed = true;  // false: their list could not be written (the line says why)
};
// Keeps the record of the tasks that have finished and are not assembled up to date in the
// inversion folder ("Pelorus_job_<job>_finished.lst", heron/records/kept_tasks.h), rewriting it
// when they change, so that the next Start takes them over even after the controller was killed; a
// record that cannot be written is tried again on the next tick. At the end of the run
// (`at_end`) the record goes when there are none; otherwise says where they are kept: in
// their job folder, which stays also when the record cannot be written then.
KeptTasksNote record_finished_tasks(RunContext& run, bool at_end);
// At every end of a run, before its finished tasks are kept: reads and judges, as the tick
// does, the ends of the tasks whose files say that they have finished, so that every task
// proved finished is kept. The servers that can say how such a task ended are asked (also
// about a task whose start they have not yet answered), again while they say that its program
// still runs, and their answers awaited for a short while (kEndAnswerWaitMs), as are those
// to the stops on their way (a task taken for hung while its judging lagged); a task whose
// program ended with another status than 0 is not kept. Where Heron cannot ask (the slot is
// taken out, its server cannot say, Heron has no process to ask with) or its server has not
// settled it by then, the files decide, as they do during the run.
void judge_task_ends(RunContext& run);
// Ends the assembly under way at once (`why`: for what), when the run cannot wait for it:
// its program is asked to end, its end awaited at most `most_ms`, and the assembly undone,
// so that the matrix holds only whole parts; its tasks stay finished, to be kept.
void end_assembly_now(RunContext& run, const std::string& why, double most_ms);
// Ends a run or a set-up: the end line of the process log, the pipes closed, the job
// folders removed (but for a job folder whose finished tasks are kept), the last notes
// written; every step is tried.
void cluster_cleanup(RunContext& run);
// Sets the matrix files of the inversion folder aside as "<name>.partial", so that the
// inversion that a batch file runs after a failed batch run never takes a matrix this run
// did not complete or confirm; a later Start goes on from them.
void set_matrix_aside(RunContext& run);

}  // namespace ostrel::heron
