// Loading the datum transforms at start-up: from the settings store (section
// "DatumTransform": the value name is the transform's name, the text Dx;Dy;Dz;Rx;Ry;Rz;Sc;
// then the description), else from "datum.csv" (then saved to the store), else the three
// built-in transforms (saved to the store and written as "datum.csv").
#pragma once

#include <string>

#include "kestrel/coords/coordinate_services.h"
#include "kestrel/coords/datum_transform.h"

namespace ostrel::kestrel {

// The datum transforms with the path of "datum.csv" that the defaults are written to.
struct datum_transform_state {
  datum_transform_list list;
  std::string csv_path;  // set when no "datum.csv" was found: the program folder's
};

// Returns the transform of a store value: false when the value is malformed (each of the
// seven numbers needs a ";" after it that is not the text's last character). The
// description is the rest after Sc, cut at its first NUL and trimmed, or the name.
bool read_datum_setting(const Setting& setting, datum_transform_definition& record);

// Fills the list from the store, deleting values that are malformed or named "None" or
// blank; when none is stored, imports "datum.csv" and saves what it added, and when there
// is still none, creates the built-in transforms.
void load_datum_transforms(const coordinate_services& services, datum_transform_state& state);

// Adds the transforms of a "datum.csv": the path when it is a file, else the data file of
// that name, else the program folder's "datum.csv". When none is found, the program
// folder's "datum.csv" is remembered and the built-in transforms are created. Row 0
// becomes "None" when the list was empty. Returns 0 when a file was read; -1 when none
// was found, its header matches no layout, it holds no transform, or it cannot be read or a
// line is short (after a message; the transforms of the lines before it stay).
int import_datum_csv(const coordinate_services& services, const std::string& path,
                     datum_transform_state& state);

// Makes the list the three built-in transforms (with their datum blocks), saves them to
// the store and writes them as the remembered "datum.csv".
void create_default_datum_transforms(const coordinate_services& services,
                                     datum_transform_state& state);

// Saves one transform (index above 0) or every transform (index 0 or less) to the store,
// leaving out rows named "None" or blank; an empty description becomes the name. Returns 0,
// or -1 after a message naming the transform that could not be saved.
int save_datum_transform_setting(const coordinate_services& services, datum_transform_list& list,
                                 int index);

}  // namespace ostrel::kestrel
