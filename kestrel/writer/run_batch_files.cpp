#include "kestrel/writer/run_batch_files.h"

#include "common/number_format.h"
#include "common/path_text.h"
#include "kestrel/definition/inversion_method_files.h"

namespace ostrel::kestrel {
namespace {

std::string_view inversion_run_file(inversion_method method) {
  return traits_of(method).programs().run_file;
}

std::string_view sensitivity_run_file(inversion_method method) {
  return traits_of(method).programs().sensitivity_run_file;
}

// The lines that make the rock-derived bounds and reference models from the rock
// property model, at the top of "run_inversion.bat". Each derived model is made when the
// inversion input names it: the bounds unless the rock model serves the reference only,
// the reference unless it serves the bounds only.
void add_rock_extraction_lines(const inversion_run& run, text_lines& out) {
  const inversion_definition& d = run.d;
  const checked_values& c = run.checked;
  if (!c.rock_model_used) return;
  const bool magnetic = uses_magnetic_names(d);
  const std::string command =
      d.inversion_method == inversion_method::corvex ? "Gimlet mesh " : "Petrel mesh ";
  const std::string box =
      " 1 " + integer_text(run.nx) + " 1 " + integer_text(run.ny) + " 1 " + integer_text(run.nz);
  // The models by their names: each is copied into the folder the batch file runs in.
  const std::string rocks = file_name_of_path(d.rock_property_model);
  if (c.bounds_model_used && d.rock_properties_application != 1)
    out.add(command + file_name_of_path(d.model_bounds[0]) +
            (magnetic ? " mag3d_bounds.sus" : " grav3d_bounds.den") + box + " -Bounds " + rocks);
  if (c.reference_model_used && d.rock_properties_application != 2)
    out.add(command + file_name_of_path(d.reference_model) +
            (magnetic ? " mag3d_ref.sus" : " grav3d_ref.den") + box + " -Ref " + rocks);
}

}  // namespace

std::string error_line(const inversion_run& run) {
  const inversion_definition& d = run.d;
  const bool corvex = d.inversion_method == inversion_method::corvex;
  const std::string program = corvex ? "Chisel " : "plover ";
  const std::string observed(observation_file_name(d));
  const std::string predicted =
      std::string(traits_of(d.inversion_method).programs().program) + ".pre";
  if (run.output_mode < output_mode::variation)
    return program + observed + " " + predicted + " error.dat mesh";
  // The observation file stays in the parent folder unless the variation rewrites it; the
  // mesh always stays there.
  const std::string q = run.output_mode == output_mode::variation ? "..\\" : "";
  return program + q + observed + " " + predicted + " error.dat ..\\mesh";
}

std::vector<generated_file> run_batch_files(const inversion_run& run) {
  const inversion_definition& d = run.d;
  const inversion_method method = d.inversion_method;
  const std::string& s = run.thread_suffix;
  const std::string e = error_line(run);
  const method_traits& traits = traits_of(method);
  const std::string program(traits.programs().program);
  const std::string inversion = program + " " + program + ".inp";
  const std::string sensitivity_command = std::string(traits.programs().sensitivity_program) + " " +
                                          std::string(traits.sensitivity_input);

  text_lines all, inversion_file, error_file, sensitivity_file;
  if (traits.layout == input_layout::corvex) {
    all.add("pelorus pelorus.inp").add("corvex corvex.inp").add(e);
    sensitivity_file.add("pelorus pelorus.inp");
    inversion_file.add("corvex corvex.inp").add(e);
  } else if (traits.layout == input_layout::ubc_v5) {
    const std::string weights = "pfweight " + std::string(traits.weights_input) + s;
    const std::string sensitivity = sensitivity_command + s;
    all.add(weights).add(sensitivity).add(inversion + s);
    sensitivity_file.add(weights).add(sensitivity);
    // A variation inverts with its parent's matrix: the weighting program feeds only the
    // sensitivity program, and its input stays in the parent's folder.
    if (run.writes_sensitivity()) inversion_file.add(weights);
    inversion_file.add(inversion + s).add(e);
  } else {
    std::string sensitivity;
    if (traits.layout == input_layout::gravity_v2)
      sensitivity = d.topo_type == topography_type::data_file ? "gzsen3d mesh grav.obs topo.dat"
                                                              : "gzsen3d mesh grav.obs";
    else
      sensitivity = sensitivity_command;
    all.add(sensitivity).add(inversion);
    sensitivity_file.add(sensitivity);
    inversion_file.add(inversion).add(e);
  }
  error_file.add(e);

  std::vector<generated_file> files;
  if (run.writes_sensitivity()) {
    text_lines run_inversion;
    add_rock_extraction_lines(run, run_inversion);
    files.push_back({"run_inversion.bat", run_inversion.text() + all.text()});
  }
  files.push_back({std::string(inversion_run_file(method)), inversion_file.text()});
  files.push_back({"run_magerror.bat", error_file.text()});
  if (run.writes_sensitivity()) {
    files.push_back({std::string(sensitivity_run_file(method)), sensitivity_file.text()});
    if (traits.layout == input_layout::corvex) {
      files.push_back({"run_pelorus_cluster.bat",
                       text_lines().add(start_task_server_line).add(R"(heron "%~dp0")").text()});
      files.push_back(
          {"run_cluster_inversion.bat",
           text_lines().add("call run_pelorus_cluster.bat").add("call run_corvex.bat").text()});
    }
  }
  return files;
}

}  // namespace ostrel::kestrel
