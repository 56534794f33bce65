/*
 * Hands Dunlin the arguments after the program name and the standard streams.
 */
#include <iostream>

#include "dunlin/dunlin.h"

int main(int argc, char** argv) {
  const ostrel::dunlin::Options options{{argv + 1, argv + argc}};
  return ostrel::dunlin::run(options, std::cin, std::cout, std::cerr);
}
