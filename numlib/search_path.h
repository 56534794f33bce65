// Small services: finding a file on the program search path, reversing byte order.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::numlib {

// Looks for a bare file name in the folders of PATH, in order. When found, the buffer
// receives the full path followed by a NUL (the rest of the buffer is left as it was) and
// the result is the path's length; otherwise 0 (also for a name holding a folder
// separator, and for a path that does not fit the buffer with its NUL).
std::int32_t FINDFILEINPATH(const char* name, const std::int32_t name_length, char* buffer,
                            const std::int32_t buffer_length);

// Reverses the four bytes of a 32-bit value in place.
void REVBYT(void* value);

}  // namespace ostrel::numlib
