#include "gridding/number_text.h"

#include "numtext/fixed_field.h"

namespace ostrel::gridding {

std::string REAL2CHAR(float value, int width, int decimals) {
  std::string text;
  // A negative zero is written without its sign; a negative count of decimals is none.
  append_fixed(text, value == 0.0f ? 0.0 : static_cast<double>(value), width,
               decimals < 0 ? 0 : decimals, Ties::away_from_zero);
  return text;
}

}  // namespace ostrel::gridding
