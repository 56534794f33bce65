/*
 * Forwards the arguments after the program name, and the standard streams, to run.
 */
#include <iostream>

#include "sparrow/sparrow.h"

int main(int argc, char** argv) {
  const ostrel::sparrow::Options options{{argv + 1, argv + argc}};
  return ostrel::sparrow::run(options, std::cin, std::cout, std::cerr);
}
