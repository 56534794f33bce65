// The lines of "datum.csv". The header, in upper case, chooses the layout of every further
// line (columns separated by ","):
//   "DATUM_TRF", "DX", "RX":                 name, 2 columns, description, 2 columns, Dx .. Sc
//   "NAME", "DX", "RX", "DESCRIPTION":       name, Dx .. Sc, description (the rest of the line)
//   "NAME", "DX", "RX", no "DESCRIPTION":    name, Dx .. Sc
// A name that begins with "*" loses it. Empty lines and lines that begin with "None" hold
// no transform. Kestrel writes the second layout (datum_transform_csv_text).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompt.h"
#include "kestrel/coords/datum_transform.h"

namespace ostrel::kestrel {

enum class datum_csv_layout { datum_trf, with_description, without_description };

// Returns the layout the header chooses, or nothing when it matches none.
std::optional<datum_csv_layout> datum_csv_layout_of(std::string_view header);

// Returns true when the line holds a transform.
bool is_datum_line(std::string_view line);

// Returns the transform of a line (numbers read as far as they go, a point as decimal
// separator; an empty description becomes the name). Throws Failure naming the
// line when it has too few columns.
datum_transform_definition read_datum_line(std::string_view line, datum_csv_layout layout,
                                           int line_number);

// Writes rows 1 to the count as "datum.csv" at the path, replacing the file in one step so
// that a failed write leaves the old file as it was. Nothing when the trimmed path is
// empty or the list holds no transform. Returns 0, or -1 after the message
// "An error occurred while writing the datum transform file: " and the reason.
int write_datum_transform_csv(const std::string& path, const datum_transform_list& list,
                              Prompt& prompt);

}  // namespace ostrel::kestrel
