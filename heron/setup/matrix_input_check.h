// The set-up's judgement of an earlier matrix by the inputs it was made from
// (heron/records/matrix_inputs.h), and the records a fresh run leaves beside the matrix it makes.
#pragma once

#include <filesystem>
#include <vector>

#include "heron/run/context.h"

namespace ostrel::heron {

// Judges the earlier matrix files of a Start against the set-up's inputs. Matrix files made
// from other input are set aside, with their records and the earlier assembly file
// (`assembly`, when there is one), under the ending ".other_input_<n>" that none of them has
// yet, with a line that says why: the run is then a fresh one, and false is returned. They
// move all or none: a set-aside that cannot be made whole throws Failure naming the file and
// the cause, every file under the name it had.
// Matrix files without a record (made before records were kept) are taken as before, with
// a line that says that their input cannot be checked when there is an assembly file to go
// on from. Returns true when the earlier matrix may be gone on from.
bool earlier_matrix_of_these_inputs(RunContext& run,
                                    const std::vector<std::filesystem::path>& matrices,
                                    const std::filesystem::path& assembly);

// Writes the record of the set-up's inputs beside each matrix file that the fresh run is to
// make, before any part of it is assembled.
void record_matrix_inputs(RunContext& run);

}  // namespace ostrel::heron
