// Writing a UBC mesh file: the cell counts, the origin and the three width lists, then, when
// asked, the extension lines of a draped or layered mesh. Each program writes the numbers
// in its own form (MeshNumbers); every reader of the suite takes each of them.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "ubc/mesh.h"

namespace ostrel::ubc {

enum class MeshNumbers {
  // The setup program's: the counts as whole numbers and the origin as its print statement
  // writes a 64-bit value (" 500000  7000000  400", " .5"), then each width list as runs
  // "n*w" of widths within 0.001 of the run's first, with four decimals, right-justified in
  // 11-character fields, each list on one line; the extension lines follow. Lines end with
  // CR LF.
  run_lengths,
  // Free format: the counts, the origin, then each width list on one line, equal widths
  // in a row written as one run "n*w" (" 4*40.0 79*5.0 10.0"), so a reader that takes one
  // line an axis reads it. Lines end with LF.
  free_format,
};

// Returns a width list in the run-length form: one line, ended by CR LF. An entry wider
// than its field is written whole, still followed by a blank, so no digit is lost and
// neighbours never run together.
std::string run_length_list(std::span<const double> widths);

// Returns the text of the mesh file. The extension lines are written only in the
// run-length form; the node values must cover every node they are written for. Throws
// Failure when they do not.
template <class Real>
std::string mesh_file_text(const BasicMesh<Real>& mesh, MeshNumbers numbers,
                           const MeshExtension& extension = {}, const MeshNodes& nodes = {});

// Writes the mesh file, replacing one of that name; nothing is left of it when writing
// fails. Throws Failure (FileError for the file).
template <class Real>
void write_mesh_file(const std::filesystem::path& path, const BasicMesh<Real>& mesh,
                     MeshNumbers numbers, const MeshExtension& extension = {},
                     const MeshNodes& nodes = {});

}  // namespace ostrel::ubc
