/*
 * Hands the arguments after the program name and the standard streams to run.
 */
#include <iostream>

#include "linnet/linnet.h"

int main(int argc, char** argv) {
  const ostrel::linnet::Options options{{argv + 1, argv + argc}};
  return ostrel::linnet::run(options, std::cin, std::cout, std::cerr);
}
