// The failure of a routine on the road that tells the user why itself and answers -1: the
// readers of the data pages and the Geosoft session, which the window's commands share
// (the placing of the observed data passes their -1 on). Each answers -1 only after its own
// message, so the step that calls it throws this failure, and the boundary of the road shows
// nothing more.
#pragma once

#include "failure/failure.h"

namespace ostrel::kestrel {

class shown_failure : public FailureKind<shown_failure> {
 public:
  shown_failure() : FailureKind("the routine that failed has shown why") {}
};

// Throws shown_failure when the status of such a routine is not 0.
inline void throw_if_failed(int status) {
  if (status != 0) throw shown_failure();
}

}  // namespace ostrel::kestrel
