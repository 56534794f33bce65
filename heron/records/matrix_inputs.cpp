/*
 * Gathers, writes, reads and compares the records of what a matrix was made from.
 * gather_matrix_inputs reads the cluster input, keeps each line that names a plain file in the
 * inversion folder, and digests every file. matrix_inputs_text and parse_matrix_inputs turn that
 * list into record lines and back; these are also the lines that kept_tasks.cpp writes into its
 * lists. judge_matrix_inputs reads the record beside each matrix, compares it with
 * inputs_difference, and folds missing records and differences into one verdict.
 * free_ending_number picks a free suffix under which files can be set aside.
 */
#include "heron/records/matrix_inputs.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/file_digest.h"
#include "fileio/input_file.h"
#include "fileio/output_file.h"
#include "heron/records/run_file_names.h"

namespace ostrel::heron {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "Inputs the matrix was made from (SHA-256)";
constexpr std::string_view kRecordEnd = ".inputs";
// A cluster input of lines of names and numbers, and a record of a line a file, are small:
// anything larger is no such file.
constexpr std::uint64_t kMostInputBytes = 1 << 20;

// The three words are the record's kinds. The last return is reached only for a value outside the
// enumeration.
constexpr std::string_view kind_word(MatrixInput::Kind kind) {
  switch (kind) {
    case MatrixInput::Kind::input:
      return "input";
    case MatrixInput::Kind::named:
      return "named";
    case MatrixInput::Kind::data:
      return "data";
  }
  return "input";
}

// Returns the plain file that a line of the cluster input names, empty when it names none.
std::string named_file(const fs::path& inversion, std::string_view line) {
  std::string_view text = trim_blanks(line);
  // A name in double quotes is read without them.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  // Without a blank or tab, find_first_of gives npos and the first word is the whole text.
  const std::string_view first_word = text.substr(0, text.find_first_of(" \t"));
  // The whole line is tried first, so a name with blanks is found. For "mesh.dat 3", when no file
  // "mesh.dat 3" exists, the result is "mesh.dat".
  for (const std::string_view candidate : {text, first_word}) {
    if (candidate.empty()) continue;
    std::string name(candidate);
    // Backslashes become slashes before the name is looked up and kept.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code error;
    // The cluster input is never taken as one of its own named files. A failed check counts as no
    // file, through the error_code.
    if (name != kClusterInput && fs::is_regular_file(inversion / name, error)) return name;
  }
  return {};
}

std::string_view kind_of_line(std::string_view line) { return line.substr(0, line.find(' ')); }

// Only 64 lowercase hexadecimal digits count; uppercase digits are refused.
bool is_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

MatrixInputs gather_matrix_inputs(const fs::path& inversion, std::string_view cluster_data_file) {
  const fs::path input = inversion / kClusterInput;
  // The cluster input is always the first entry, under the kind "input".
  MatrixInputs inputs{
      {MatrixInput::Kind::input, std::string(kClusterInput), file_sha256_hex(input)}};
  for (const auto& line : read_bounded_lines(input, kMostInputBytes, "a cluster input")) {
    const std::string name = named_file(inversion, line);
    // A file named on several lines is kept once, at its first mention.
    if (name.empty() || std::any_of(inputs.begin(), inputs.end(),
                                    [&](const MatrixInput& known) { return known.name == name; })) {
      continue;
    }
    inputs.push_back({MatrixInput::Kind::named, name, file_sha256_hex(inversion / name)});
  }
  // The data file always comes last; a failure to digest it throws like the others.
  inputs.push_back({MatrixInput::Kind::data, std::string(cluster_data_file),
                    file_sha256_hex(inversion / cluster_data_file)});
  return inputs;
}

std::string inputs_record_name(std::string_view matrix_file_name) {
  std::string_view own = matrix_file_name;
  // "corvex.mtx.partial" gives "corvex.mtx.inputs", the record of the name before it was set
  // aside.
  if (own.ends_with(kPartialEnd)) own.remove_suffix(kPartialEnd.size());
  return std::string(own) + std::string(kRecordEnd);
}

bool is_inputs_record_head(std::string_view line) { return line == kHeader; }

bool is_inputs_record_line(std::string_view line) {
  const std::string_view kind = kind_of_line(line);
  return kind == kind_word(MatrixInput::Kind::input) ||
         kind == kind_word(MatrixInput::Kind::named) || kind == kind_word(MatrixInput::Kind::data);
}

std::string matrix_inputs_text(const MatrixInputs& inputs) {
  std::string text = std::string(kHeader) + "\r\n";
  for (const auto& input : inputs) {
    text += std::string(kind_word(input.kind)) + " " + input.digest + " " + input.name + "\r\n";
  }
  return text;
}

Result<MatrixInputs> parse_matrix_inputs(std::string_view text) {
  // A byte order mark before the header does not stop it from matching.
  const std::vector<std::string> lines = split_lines(without_byte_order_mark(text));
  if (lines.empty() || lines[0] != kHeader) {
    return Failure("its first line is not \"" + std::string(kHeader) + "\"");
  }
  MatrixInputs inputs;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (trim_blanks(line).empty()) continue;
    const size_t first_blank = line.find(' ');
    // The name is everything after the second blank, so names may hold blanks; the digest lies
    // between the first and second blanks.
    const size_t second_blank =
        first_blank == std::string::npos ? first_blank : line.find(' ', first_blank + 1);
    MatrixInput input;
    const std::string_view kind = std::string_view(line).substr(0, first_blank);
    bool known = false;
    for (const auto each :
         {MatrixInput::Kind::input, MatrixInput::Kind::named, MatrixInput::Kind::data}) {
      if (kind == kind_word(each)) {
        input.kind = each;
        known = true;
      }
    }
    if (second_blank != std::string::npos) {
      input.digest = line.substr(first_blank + 1, second_blank - first_blank - 1);
      input.name = line.substr(second_blank + 1);
    }
    // A line of an unknown kind, a digest that is not 64 lowercase hex digits, or no name fails
    // the whole record. Blank lines are passed over.
    if (!known || !is_digest(input.digest) || input.name.empty()) {
      return Failure("line " + integer_text(static_cast<long long>(i + 1)) +
                     " is not \"<input|named|data> <SHA-256> <file name>\"");
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

void write_matrix_inputs(const fs::path& record, const MatrixInputs& inputs) {
  OutputFile out(record, OutputFile::OwnFile{});
  out.write(matrix_inputs_text(inputs));
  out.commit();
}

std::string inputs_difference(const MatrixInputs& made_from, const MatrixInputs& now) {
  // The files by the name they are known by; the data file by its part alone.
  const auto by_name = [](const MatrixInputs& inputs) {
    std::map<std::string, std::string> files;
    for (const auto& input : inputs) {
      // The data file is keyed by a fixed phrase, not its name, so jobs whose data files have
      // other names but the same digest match.
      files[input.kind == MatrixInput::Kind::data ? std::string("the cluster data file")
                                                  : input.name] = input.digest;
    }
    return files;
  };
  const auto before = by_name(made_from);
  const auto after = by_name(now);
  std::vector<std::string> changes;
  // The cluster input first, then the files it names, in the order of now.
  for (const auto& input : now) {
    const std::string name =
        input.kind == MatrixInput::Kind::data ? "the cluster data file" : input.name;
    const auto earlier = before.find(name);
    if (earlier == before.end()) {
      changes.push_back(name + " is new");
    } else if (earlier->second != input.digest) {
      changes.push_back(name + " differs");
    }
  }
  // The map is in name order, so the files that are gone are listed alphabetically after the new
  // and changed ones.
  for (const auto& [name, digest] : before) {
    if (after.count(name) == 0) changes.push_back(name + " is gone");
  }
  std::string text;
  for (const auto& change : changes) text += (text.empty() ? "" : ", ") + change;
  return text;
}

InputsVerdict judge_matrix_inputs(const std::vector<fs::path>& matrices, const MatrixInputs& now) {
  std::vector<std::string> missing;
  std::vector<std::string> faults;
  for (const auto& matrix : matrices) {
    const fs::path record = matrix.parent_path() / inputs_record_name(matrix.filename().string());
    std::error_code error;
    // symlink_status does not follow a link, so a link in the record's place counts as present and
    // is left for the read to refuse.
    if (!fs::exists(fs::symlink_status(record, error))) {
      missing.push_back(record.filename().string());
      continue;
    }
    std::string fault;
    try {
      const auto recorded = parse_matrix_inputs(
          read_bounded_file(record, kMostInputsRecordBytes, "a record of inputs"));
      // An unreadable record gives its reason; a readable one gives its differences, or empty text
      // when they are the same.
      fault = recorded
                  ? inputs_difference(*recorded, now)
                  : record.filename().string() + " cannot be read: " + recorded.failure().what();
    } catch (const FileError& failure) {
      fault = failure.what();
    }
    // The same fault found for several matrices is reported once.
    if (!fault.empty() && std::find(faults.begin(), faults.end(), fault) == faults.end()) {
      faults.push_back(fault);
    }
  }
  // With every record missing the verdict is unrecorded and names the first missing record. With
  // no matrices at all, both counts are zero, so the verdict is also unrecorded, with empty text.
  if (missing.size() == matrices.size()) {
    return {InputsVerdict::Kind::unrecorded, missing.empty() ? std::string() : missing.front()};
  }
  // When only some records are missing, each of them counts as a difference.
  for (const auto& name : missing) faults.push_back("its record " + name + " is missing");
  // No faults and no missing records leave the default verdict, same.
  if (faults.empty()) return {};
  std::string why;
  for (const auto& fault : faults) why += (why.empty() ? "" : "; ") + fault;
  return {InputsVerdict::Kind::differs, why};
}

std::string other_input_ending(int number) { return ".other_input_" + integer_text(number); }

std::string unchecked_input_ending(int number) {
  return ".unchecked_input_" + integer_text(number);
}

int free_ending_number(const fs::path& folder, const std::vector<std::string>& names,
                       std::string (*ending)(int)) {
  // Counts up from 1. A number is taken when any of the names with that ending exists, links
  // included, so each name shares the first number free for all of them.
  for (int number = 1;; ++number) {
    const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      std::error_code error;
      return fs::exists(fs::symlink_status(folder / (name + ending(number)), error));
    });
    if (!taken) return number;
  }
}

}  // namespace ostrel::heron
