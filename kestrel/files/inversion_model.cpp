/*
 * Sets the model unloaded, its range minimum above its maximum before reading.
 */
#include "kestrel/files/inversion_model.h"

namespace ostrel::kestrel {

void reset_model_state(inversion_model& model) {
  model.model_loaded = false;
  model.model_min = 1.0E32f;
  model.model_max = -1.0E32f;
}

}  // namespace ostrel::kestrel
