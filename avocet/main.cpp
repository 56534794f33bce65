#include <malloc.h>

#include <iostream>

#include "avocet/avocet.h"

int main(int argc, char** argv) {
  // Model method 0 runs the gridding library hundreds of times, each run allocating and
  // freeing work arrays of a few megabytes: keep freed memory in the heap rather than
  // returning it to the system and faulting it in again for the next run.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  const ostrel::avocet::Options options{{argv + 1, argv + argc}, {}};
  return ostrel::avocet::run(options, std::cin, std::cout);
}
