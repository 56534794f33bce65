// Mesh files: Kestrel's reader (every form it takes) and the console programs' reader.
#include <cstdint>
#include <exception>

#include "common/recording_prompt.h"
#include "conprog/utility_mesh.h"
#include "fuzz/fuzz_input.h"
#include "kestrel/files/existing_mesh_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = ostrel::fuzz::input_file(data, size, "mesh");
  {
    ostrel::kestrel::inversion_mesh mesh;
    ostrel::kestrel::inversion_model model;
    mesh.mesh_path = path.string();
    ostrel::RecordingPrompt prompt;
    ostrel::kestrel::read_mesh_file(mesh, model, prompt);
  }
  try {
    ostrel::conprog::read_mesh(path.string(), ostrel::conprog::AllocationMessages::Own);
  } catch (const std::exception&) {  // every failure is an exception with its message
  }
  return 0;
}
