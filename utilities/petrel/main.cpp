#include <iostream>

#include "petrel/petrel.h"

int main(int argc, char** argv) {
  const ostrel::petrel::Options options{{argv + 1, argv + argc}};
  return ostrel::petrel::run(options, std::cin, std::cout, std::cerr);
}
