/*
 * Decides whether earlier matrix files can be reused by judging their recorded inputs against the
 * run's current inputs. When the inputs differ, the matrices, their records and any assembly file
 * are renamed aside under one fresh ending and the matrix is computed anew; each such finding is
 * said in the run's logs and set-up notes. The records are written anew for every matrix name of
 * the run.
 */
#include "heron/matrix_input_check.h"

#include "heron/matrix_inputs.h"
#include "heron/run_file_names.h"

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
    // No separator before the first name, " and " before the last, ", " otherwise: {a, b, c} gives
    // "a, b and c".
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
// one ending that none of them has yet, so that no earlier set-aside is written over.
void set_aside(RunContext& run, const std::vector<fs::path>& matrices, const fs::path& assembly,
               const std::string& why) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& matrix : matrices) {
    files.push_back(matrix);
    const fs::path record = run.inversion() / inputs_record_name(matrix.filename().string());
    // symlink_status counts a dangling link as present; a status that cannot be read counts as
    // absent.
    if (fs::exists(fs::symlink_status(record, error))) files.push_back(record);
  }
  if (!assembly.empty() && fs::exists(fs::symlink_status(assembly, error))) {
    files.push_back(assembly);
  }
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.filename().string());
  // One ending, free for all the names together, keeps every file of the set apart from earlier
  // set-asides.
  const std::string ending = other_input_ending(free_other_input_number(run.inversion(), names));
  // This rename takes no error code, so it throws std::filesystem::filesystem_error on failure.
  for (const auto& file : files) fs::rename(file, run.own_file(file.filename().string() + ending));
  say(run, matrices_text(matrices) + (matrices.size() == 1 ? " was" : " were") +
               " made from other input (" + why + "): " + names_text(names) +
               (names.size() == 1 ? " is" : " are") + " set aside with the ending " + ending +
               ", and the matrix is computed anew");
}

}  // namespace

bool earlier_matrix_of_these_inputs(RunContext& run, const std::vector<fs::path>& matrices,
                                    const fs::path& assembly) {
  const InputsVerdict verdict = judge_matrix_inputs(matrices, run.setup.inputs);
  // Differing inputs force a new matrix: false tells the caller not to reuse it.
  if (verdict.kind == InputsVerdict::Kind::differs) {
    run.setup.other_input = true;
    set_aside(run, matrices, assembly, verdict.why);
    return false;
  }
  // Inputs with no record still allow reuse; a note is said only when an assembly file is named.
  if (verdict.kind == InputsVerdict::Kind::unrecorded && !assembly.empty()) {
    say(run, matrices_text(matrices) + (matrices.size() == 1 ? " has" : " have") +
                 " no record of the input it was made from (" + verdict.why +
                 "): its input cannot be checked");
  }
  return true;
}

bool records_of_other_input(RunContext& run) {
  std::vector<fs::path> recorded;
  std::error_code error;
  // Only matrices with a record file are judged; with none, nothing counts as other input.
  for (const auto& name : matrix_file_names(run.state.values.ncomp, run.state.values.data_suffix)) {
    if (fs::exists(fs::symlink_status(run.inversion() / inputs_record_name(name), error))) {
      recorded.push_back(run.inversion() / name);
    }
  }
  return !recorded.empty() &&
         judge_matrix_inputs(recorded, run.setup.inputs).kind == InputsVerdict::Kind::differs;
}

void record_matrix_inputs(RunContext& run) {
  const auto& values = run.state.values;
  for (const auto& name : matrix_file_names(values.ncomp, values.data_suffix)) {
    write_matrix_inputs(run.own_file(inputs_record_name(name)), run.setup.inputs);
  }
}

}  // namespace ostrel::heron
