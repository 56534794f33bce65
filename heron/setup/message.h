// A stage of the set-up that ends it with a message of its own: the message is shown as it
// is and the set-up is not cleaned up (nothing has been started that needs it). Every other
// failure ends the set-up as a failure of its stage, with the stage named and the run's
// files cleaned up; the set-up tells the two apart by this type.
#pragma once

#include "failure/failure.h"

namespace ostrel::heron {

class SetupMessage : public FailureKind<SetupMessage> {
 public:
  using FailureKind::FailureKind;
};

}  // namespace ostrel::heron
