/*
 * Builds seven-parameter datum transform records and turns them into text. define_datum_transform
 * fills one record, and built_in_datum_transforms uses it for the three defaults. The two
 * formatters produce the "datum.csv" text and the settings-store value; neither writes the datum
 * block.
 */
#include "kestrel/coords/datum_transform.h"

#include "common/number_format.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {

void define_datum_transform(datum_transform_definition& record, std::string_view name,
                            std::string_view description, double Dx, double Dy, double Dz,
                            double Rx, double Ry, double Rz, double Sc) {
  // A blank name returns before any field is written, so the record keeps its old values, its
  // block included.
  if (trim_blanks(name).empty()) return;
  record.name = std::string(name);
  record.description = cut_at_null(description);
  // The block is not touched here, so it no longer matches the parameters until the define_datum
  // routine fills it again.
  record.Dx = Dx, record.Dy = Dy, record.Dz = Dz;
  record.Rx = Rx, record.Ry = Ry, record.Rz = Rz;
  record.Sc = Sc;
}

std::vector<datum_transform_definition> built_in_datum_transforms() {
  // Published shifts to GDA94: metres, arc-seconds and parts per million.
  std::vector<datum_transform_definition> rows(3);
  // Row 0 is the all-zero "None" transform, which count() and the CSV and store writers skip.
  define_datum_transform(rows[0], "None", "None", 0, 0, 0, 0, 0, 0, 0);
  define_datum_transform(rows[1], "AGD84 to GDA 94", "AGD84 to GDA 94", -117.763, -51.51, 139.061,
                         -0.292, -0.443, -0.277, -0.191);
  define_datum_transform(rows[2], "AGD66 to GDA 94", "AGD66 to GDA 94", -117.808, -51.536, 137.784,
                         -0.303, -0.446, -0.234, -0.29);
  return rows;
}

std::string datum_transform_csv_text(const datum_transform_list& list) {
  std::string text = "Name,Dx,Dy,Dz,Rx,Ry,Rz,Sc,Description\r\n";
  // Starts at 1 so row 0 is never written; count() is the size less one, so with 3 rows rows 1 and
  // 2 are written.
  for (int i = 1; i <= list.count(); ++i) {
    const datum_transform_definition& t = list.rows[i];
    text += trim_blanks(t.name);
    for (double value : {t.Dx, t.Dy, t.Dz}) text += "," + format_number(value, "0.0000");
    for (double value : {t.Rx, t.Ry, t.Rz}) text += "," + format_number(value, "0.0000e+00");
    text += "," + format_number(t.Sc, "0.0000");
    text += ",";
    text += trim_blanks(t.description);
    text += "\r\n";
  }
  return text;
}

std::string datum_transform_setting_text(const datum_transform_definition& t) {
  std::string text;
  // The name is left out because the store keeps it as the value name, and no ";" follows before
  // the description.
  for (double value : {t.Dx, t.Dy, t.Dz, t.Rx, t.Ry, t.Rz, t.Sc}) text += general_text(value) + ";";
  return text + t.description;
}

}  // namespace ostrel::kestrel
