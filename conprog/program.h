// The four utilities that share the mesh dialogue, where their ways differ.
#pragma once

namespace ostrel::conprog {

enum class Program { Sparrow, Linnet, Petrel, Dunlin };

}  // namespace ostrel::conprog
