// What a sensitivity matrix was made from: the SHA-256 digests of the cluster input
// "pelorus.inp", of each file it names (mesh, observations, topography, ...) and of the
// cluster data file that the initialisation wrote. A record of them lies beside each matrix
// file, named for it ("corvex.mtx.inputs"); the matrix's own bytes are the inversion
// program's and stay as they are. A Start goes on from an earlier matrix, or confirms it,
// only when its record names the inputs of this Start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ostrel::heron {

struct MatrixInput {
  enum class Kind { input, named, data };
  Kind kind = Kind::input;
  std::string name;    // the file's name: as the input names it; the data file's own
  std::string digest;  // SHA-256, 64 hexadecimal digits
  bool operator==(const MatrixInput&) const = default;
};
using MatrixInputs = std::vector<MatrixInput>;

// The cluster input that names the other inputs.
inline constexpr std::string_view kClusterInput = "pelorus.inp";

// Returns the inputs of a run in `inversion`: "pelorus.inp", each plain file that one of its
// lines names (the line, or its first word, taken relative to the inversion folder; names
// that are no file, such as "null", are passed over) and the cluster data file. Throws
// FileError when one of them cannot be read.
MatrixInputs gather_matrix_inputs(const std::filesystem::path& inversion,
                                  std::string_view cluster_data_file);

// Returns "<matrix file name>.inputs", the record beside a matrix file. A matrix file set
// aside by a batch run ("corvex.mtx.partial") keeps the record of its own name.
std::string inputs_record_name(std::string_view matrix_file_name);

// Returns the record's text, and reads one back (a failure says what is wrong with it).
std::string matrix_inputs_text(const MatrixInputs& inputs);
Result<MatrixInputs> parse_matrix_inputs(std::string_view text);
// The most bytes a record holds.
inline constexpr std::uintmax_t kMostInputsRecordBytes = 1 << 20;
// Whether a line is a record's first line, and whether it is one of its lines of a file
// ("<input|named|data> ..."): a record within another file is told by them.
bool is_inputs_record_head(std::string_view line);
bool is_inputs_record_line(std::string_view line);
// Writes the record, whole or not at all. Throws FileError.
void write_matrix_inputs(const std::filesystem::path& record, const MatrixInputs& inputs);

// Returns what differs between the inputs a matrix was made from and those of now, e.g.
// "pelorus.inp differs, mesh differs, topo.dat is new"; empty when they are the same. The
// data file is compared by its content alone: each job's initialisation names its own.
std::string inputs_difference(const MatrixInputs& made_from, const MatrixInputs& now);

// Whether earlier matrix files were made from the inputs of now.
struct InputsVerdict {
  enum class Kind { same, unrecorded, differs };
  Kind kind = Kind::same;
  std::string why;  // what differs, or which record is missing or unreadable
};
// Judges the matrix files (under their own names or set aside as ".partial") by their
// records: none of them recorded is a matrix made before records were kept.
InputsVerdict judge_matrix_inputs(const std::vector<std::filesystem::path>& matrices,
                                  const MatrixInputs& now);

// The ending of a result set aside for being made from other input: ".other_input_<n>"; and
// of kept tasks set aside for having no record of their input: ".unchecked_input_<n>".
std::string other_input_ending(int number);
std::string unchecked_input_ending(int number);
// Returns the first number n from 1 for which no file of the names given, each with
// ending(n) added, is in the folder.
int free_ending_number(const std::filesystem::path& folder, const std::vector<std::string>& names,
                       std::string (*ending)(int) = other_input_ending);

}  // namespace ostrel::heron
