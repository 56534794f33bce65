#include <iostream>

#include "avocet/avocet.h"

int main(int argc, char** argv) {
  const ostrel::avocet::Options options{{argv + 1, argv + argc}, {}};
  return ostrel::avocet::run(options, std::cin, std::cout);
}
