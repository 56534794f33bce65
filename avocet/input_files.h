// The inversion's own input files: the names read from its sensitivity input, the
// inducing field of its observations, and the copies of its input files written into the
// output folder and every tile folder with the model and alpha lines replaced.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::avocet {

class RunLog;
struct Setup;

struct InversionFiles {
  std::string MESHF = "mesh", OMAGF = "grav.obs", OTOPOF = "topo.idx";
  float AINCL = 0, ADECL = 0, GEOMAG = 0;
  std::string SUSF;  // the model to refine
};

// Returns the path of a name relative to a folder given as setup text.
std::filesystem::path in_folder(const std::string& folder, const std::string& name);

// Reads the names (magnetic: from "magsen3d.inp", gravity: the fixed names), checks the
// observation file of a magnetic inversion and reads its field, and logs the names.
InversionFiles read_inversion_names(const Setup& setup, RunLog& log);

// Writes the input files into the output folder.
void write_output_inputs(const Setup& setup);

// Makes the tile folder and writes its input files.
void write_tile_inputs(const Setup& setup, const std::string& tile_folder);

}  // namespace ostrel::avocet
