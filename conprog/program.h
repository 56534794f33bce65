// The four programs that share this module, where their ways differ.
#pragma once

namespace ostrel::conprog {

enum class Program { Sparrow, Linnet, Petrel, Dunlin };

}  // namespace ostrel::conprog
