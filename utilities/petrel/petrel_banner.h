// The banner and texts that both forms of Petrel's command line write.
#pragma once

#include "conprog/box_limits.h"

namespace ostrel::petrel {

inline constexpr const char* kBanner[] = {
    " This program reads a UBC model, data",
    " and topo files and extracts the specified",
    "  region. Command line usage is : ",
    "  Petrel mesh susf dataf topof tiled ixs ixe iys iye izs ize",
};

inline constexpr conprog::AxisPrompts kLimitPrompts = {
    " Enter x cell limits of volume to extract : ",
    " Enter y cell limits of volume to extract : ",
    " Enter z cell limits of volume to extract : ",
};

}  // namespace ostrel::petrel
