// A position in a fixed field of the run's text files: one decimal where that holds it, as
// many more as it needs otherwise (a node at 8500206.25 keeps its hundredths), the field
// widened so that a blank always stands before it.
#pragma once

#include <string>

namespace ostrel::avocet {

std::string position_field(double value, int width);

}  // namespace ostrel::avocet
