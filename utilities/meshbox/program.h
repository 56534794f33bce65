// The four programs that share this module, where their ways differ.
#pragma once

namespace ostrel::meshbox {

enum class Program { Sparrow, Linnet, Petrel, Dunlin };

}  // namespace ostrel::meshbox
