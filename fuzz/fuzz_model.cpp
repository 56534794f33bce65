// Model files read on small meshes of every form the first bytes choose: Kestrel's reader
// (text, multi-component, binary, layered) and the console programs' reader.
#include <cstdint>
#include <exception>
#include <vector>

#include "common/progress.h"
#include "common/recording_prompt.h"
#include "conprog/model_values.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/files/existing_model_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  ostrel::kestrel::inversion_mesh mesh;
  mesh.nx = 1 + data[0] % 4;
  mesh.ny = 1 + data[1] % 4;
  mesh.nz = 1 + data[2] % 6;
  mesh.mesh_format = data[3] % 2;
  if (mesh.mesh_format == 1) {
    mesh.air_cells = data[3] / 2 % mesh.nz;
    mesh.sea_cells = data[3] / 32 % (mesh.nz - mesh.air_cells);
    mesh.earth_cells = mesh.nz - mesh.air_cells - mesh.sea_cells;
  }
  const auto path = ostrel::fuzz::input_file(data + 4, size - 4, "model");
  {
    ostrel::kestrel::inversion_model model;
    model.model_path = path.string();
    ostrel::NullProgress progress;
    ostrel::RecordingPrompt prompt;
    ostrel::kestrel::read_inversion_model(mesh, model, progress, prompt);
  }
  try {
    std::vector<float> values;
    const std::size_t cells = static_cast<std::size_t>(mesh.nx) * mesh.ny * mesh.nz;
    ostrel::conprog::read_model(path.string(), values, cells,
                                ostrel::conprog::AllocationMessages::Own);
  } catch (const std::exception&) {  // every failure is an exception with its message
  }
  return 0;
}
