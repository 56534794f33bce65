// Pieces shared by the setup program's mesh reader's forms: its tokens, texts and count
// checks (ubc/mesh_tokens.h), and the layered mesh of an inversion file. Internal to
// kestrel/files.
#pragma once

#include "common/number_format.h"
#include "common/text_helpers.h"
#include "common/tokenizer.h"
#include "fileio/text_line_reader.h"
#include "kestrel/files/file_common.h"
#include "kestrel/files/inversion_mesh.h"
#include "ubc/mesh_tokens.h"

namespace ostrel::kestrel::mesh_reading {

using ubc::count_from_token;
using ubc::count_of;
using ubc::invalid_cell_count;
using ubc::invalid_format;
using ubc::MeshTokens;
using ubc::read_failed;
using ubc::read_number;

// Reads the layered mesh of an inversion file, from the line after its counts.
void read_layered_mesh(MeshTokens& tokens, inversion_mesh& mesh);

}  // namespace ostrel::kestrel::mesh_reading
