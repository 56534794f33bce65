#include <malloc.h>

#include <iostream>

#include "avocet/avocet.h"
#include "fileio/run_files.h"

int main(int argc, char** argv) {
  // Model method 0 runs the gridding library hundreds of times, each run allocating and
  // freeing work arrays of a few megabytes: keep freed memory in the heap rather than
  // returning it to the system and faulting it in again for the next run.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // A stop signal ends the run as a failure does: what it wrote is undone.
  ostrel::RunFiles::catch_stop_signals(stdout, " ");
  const ostrel::avocet::Options options{{argv + 1, argv + argc}, {}};
  return ostrel::avocet::run(options, std::cin, std::cout);
}
