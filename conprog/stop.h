// How a console program stops with one of its own messages.
#pragma once

#include "failure/failure.h"

namespace ostrel::conprog {

// A stop with one of the program's own messages, e.g. " No file name supplied", which the
// program writes as a console line. Its own type because every other failure goes to the
// error stream instead.
class Stop : public FailureKind<Stop> {
 public:
  using FailureKind::FailureKind;
};

}  // namespace ostrel::conprog
