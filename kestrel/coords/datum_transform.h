// Seven-parameter datum transforms: the record, the list Kestrel keeps, the built-in
// transforms and the text of "datum.csv".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::kestrel {

// The block that the numeric library makes from the seven parameters.
using datum_block = std::array<uint8_t, 256>;

struct datum_transform_definition {
  std::string name;
  std::string description;
  double Dx = 0, Dy = 0, Dz = 0;  // translations
  double Rx = 0, Ry = 0, Rz = 0;  // rotations
  double Sc = 0;                  // scale change
  datum_block block{};

  friend bool operator==(const datum_transform_definition&,
                         const datum_transform_definition&) = default;
};

// The datum transforms. Row 0 is "None" once the list has been imported or created (an
// empty record otherwise); the transforms proper are rows 1 to count().
struct datum_transform_list {
  std::vector<datum_transform_definition> rows{1};

  int count() const { return static_cast<int>(rows.size()) - 1; }
  // Empties the list down to an empty row 0.
  void clear() { rows.assign(1, datum_transform_definition{}); }
};

// Fills the record's datum block from its seven parameters (the numeric library's
// DEFINE_DATUM). May be empty: the block then stays as it is.
using define_datum_function = std::function<void(datum_transform_definition&)>;

// Does nothing when the trimmed name is empty; otherwise stores the name, the description
// cut at its first NUL and trimmed, and the seven parameters.
void define_datum_transform(datum_transform_definition& record, std::string_view name,
                            std::string_view description, double Dx, double Dy, double Dz,
                            double Rx, double Ry, double Rz, double Sc);

// Returns the three built-in transforms: "None", "AGD84 to GDA 94" and "AGD66 to GDA 94"
// (blocks not yet made).
std::vector<datum_transform_definition> built_in_datum_transforms();

// Returns the text of "datum.csv" for rows 1 to the count: the header
// "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description", then one line per transform (trimmed name;
// Dx, Dy, Dz as "0.0000"; Rx, Ry, Rz as "0.0000e+00"; Sc as "0.0000"; trimmed
// description), lines ended by CR LF.
std::string datum_transform_csv_text(const datum_transform_list& list);

// Returns the settings-store text of a transform: Dx, Dy, Dz, Rx, Ry, Rz and Sc, each in
// the general form followed by ";", then the description.
std::string datum_transform_setting_text(const datum_transform_definition& record);

}  // namespace ostrel::kestrel
