#include <iostream>

#include "plover/plover.h"

int main(int argc, char** argv) {
  const ostrel::plover::Options options{{argv + 1, argv + argc}};
  return ostrel::plover::run(options, std::cin, std::cout, std::cerr);
}
