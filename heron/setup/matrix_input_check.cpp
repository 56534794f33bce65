#include "heron/setup/matrix_input_check.h"

#include "failure/failure.h"
#include "heron/records/file_moves.h"
#include "heron/records/matrix_inputs.h"
#include "heron/records/run_file_names.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

// Says a line of the set-up: in its notes, the run log, the message list and a batch run's
// standard error; the process log has it once the run starts.
void say(RunContext& run, const std::string& line) {
  run.info(line);
  run.trouble(line);
  run.setup.input_notes.push_back(line);
}

std::string names_text(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

std::string matrices_text(const std::vector<fs::path>& matrices) {
  std::vector<std::string> names;
  for (const auto& matrix : matrices) names.push_back(matrix.filename().string());
  return (names.size() == 1 ? "The mtx file " : "The mtx files ") + names_text(names);
}

// Sets the matrix files, their records and the assembly file aside, each under its name with
// one ending that none of them has yet, so that no earlier set-aside is written over. They
// move together or not at all: a set-aside that cannot be made whole ends the set-up, since
// a fresh run would replace them.
void set_aside(RunContext& run, const std::vector<fs::path>& matrices, const fs::path& assembly,
               const std::string& why) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& matrix : matrices) {
    files.push_back(matrix);
    const fs::path record = run.inversion() / inputs_record_name(matrix.filename().string());
    if (fs::exists(fs::symlink_status(record, error))) files.push_back(record);
  }
  if (!assembly.empty() && fs::exists(fs::symlink_status(assembly, error))) {
    files.push_back(assembly);
  }
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.filename().string());
  const std::string ending = other_input_ending(free_ending_number(run.inversion(), names));
  std::vector<FileMove> moves;
  for (const auto& file : files) {
    moves.push_back({file, run.own_file(file.filename().string() + ending)});
  }
  const std::string made = matrices_text(matrices) + (matrices.size() == 1 ? " was" : " were") +
                           " made from other input (" + why + ")";
  if (const std::string stopped = move_together(moves, run.services.rename_file);
      !stopped.empty()) {
    throw Failure(made + ", but " + names_text(names) + " cannot be set aside with the ending " +
                  ending + ": " + stopped);
  }
  say(run, made + ": " + names_text(names) + (names.size() == 1 ? " is" : " are") +
               " set aside with the ending " + ending + ", and the matrix is computed anew");
}

}  // namespace

bool earlier_matrix_of_these_inputs(RunContext& run, const std::vector<fs::path>& matrices,
                                    const fs::path& assembly) {
  const InputsVerdict verdict = judge_matrix_inputs(matrices, run.setup.inputs);
  if (verdict.kind == InputsVerdict::Kind::differs) {
    set_aside(run, matrices, assembly, verdict.why);
    return false;
  }
  if (verdict.kind == InputsVerdict::Kind::unrecorded && !assembly.empty()) {
    say(run, matrices_text(matrices) + (matrices.size() == 1 ? " has" : " have") +
                 " no record of the input it was made from (" + verdict.why +
                 "): its input cannot be checked");
  }
  return true;
}

void record_matrix_inputs(RunContext& run) {
  const auto& values = run.state.values;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    write_matrix_inputs(run.own_file(inputs_record_name(name)), run.setup.inputs);
  }
}

}  // namespace ostrel::heron
