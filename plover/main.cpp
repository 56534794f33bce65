#include <iostream>

#include "fileio/run_files.h"
#include "plover/plover.h"

int main(int argc, char** argv) {
  // A stop signal ends the run as a failure does: what it wrote is undone.
  ostrel::RunFiles::catch_stop_signals(stderr, " ");
  const ostrel::plover::Options options{{argv + 1, argv + argc}};
  return ostrel::plover::run(options, std::cin, std::cout, std::cerr);
}
