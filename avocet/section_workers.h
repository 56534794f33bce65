// Sections gridded one after another with a gridding build whose solver carries a small
// counter from each call to the next, spread over worker processes that grid ahead of the chain.
// Each worker grids a run of consecutive sections in a scratch folder of its own: the first from
// every counter a section can start with, each next one from every counter the results before can
// leave (soon a single one), and hands back every result. The parent chains them in order (the
// counter a section ends with picks the next section's result), so that the results, the counter
// left behind and the order of every line are those of the run one section after another. The last
// section is gridded by the parent in the working folder, which so keeps the files that run leaves
// there. A section whose result is missing (a worker died or sent a bad result, fork failed, the
// counter took an unforeseen value) is gridded by the parent.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel::avocet {

// What gridding one section gives: whether it was gridded, the values taken from it and
// the solver counter it leaves.
struct SectionOutcome {
  bool gridded = false;
  std::vector<float> values;
  std::int32_t end_counter = 0;
};

struct SectionRun {
  int count = 0;           // sections, numbered from 1
  std::size_t values = 0;  // values of every section's outcome
  // Grids section n in the working folder from the solver counter `start`.
  std::function<SectionOutcome(int n, std::int32_t start)> grid;
  // Called in section order: before section n is gridded, and with its outcome.
  std::function<void(int n)> begin;
  std::function<void(int n, const SectionOutcome&)> finish;
};

// Worker processes to use for `sections` sections: one per processor this process may run
// on, no more than the sections; 1 (no workers) on a single processor.
int section_workers(int sections);

// Runs the sections with `workers` processes (1 or fewer: one after another here), the
// first from `solver_counter`, which receives the counter the last one leaves.
void run_sections(const SectionRun& run, int workers, std::int32_t& solver_counter);

}  // namespace ostrel::avocet
