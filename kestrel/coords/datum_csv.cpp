/*
 * Parses and writes datum-transform CSV lines. The header picks a layout once, and columns_of then
 * gives each line's minimum column count and where read_datum_line finds the seven parameters and
 * the description. Writing passes the text from datum_transform_csv_text to replace_file_contents.
 */
#include "kestrel/coords/datum_csv.h"

#include <vector>

#include "common/file_replace.h"
#include "common/folders.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "failure/failure.h"

namespace ostrel::kestrel {
namespace {

bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The columns a line needs, and where the seven parameters and the description are.
struct layout_columns {
  std::size_t least;
  std::size_t first_parameter;
  std::size_t description;  // npos: none, or the rest of the line after the parameters
};

// For datum_trf the name is at 0, the description at 3 and Dx to Sc at 6 to 12, so 13 columns are
// needed. The other layouts need the name plus seven parameters, which is 8 columns.
layout_columns columns_of(datum_csv_layout layout) {
  switch (layout) {
    case datum_csv_layout::datum_trf:
      return {13, 6, 3};
    case datum_csv_layout::with_description:
      return {8, 1, std::string_view::npos};
    case datum_csv_layout::without_description:
      break;
  }
  // This return is reached by without_description and by any value outside the enum.
  return {8, 1, std::string_view::npos};
}

}  // namespace

std::optional<datum_csv_layout> datum_csv_layout_of(std::string_view header) {
  const std::string upper = upper_case(header);
  // DATUM_TRF is tested before NAME, so a header holding both picks datum_trf.
  if (!holds(upper, "DX") || !holds(upper, "RX")) return std::nullopt;
  if (holds(upper, "DATUM_TRF")) return datum_csv_layout::datum_trf;
  if (!holds(upper, "NAME")) return std::nullopt;
  return holds(upper, "DESCRIPTION") ? datum_csv_layout::with_description
                                     : datum_csv_layout::without_description;
}

bool is_datum_line(std::string_view line) {
  return !trim_blanks(line).empty() && !starts_with_text(line, "None");
}

datum_transform_definition read_datum_line(std::string_view line, datum_csv_layout layout,
                                           int line_number) {
  const auto columns = split_text(line, ',');
  const layout_columns where = columns_of(layout);
  // For example, a datum_trf line of 10 columns throws "line N has 10 columns, not 13".
  if (columns.size() < where.least)
    throw Failure("line " + integer_text(line_number) + " has " +
                  integer_text(static_cast<long long>(columns.size())) + " columns, not " +
                  integer_text(static_cast<long long>(where.least)));
  datum_transform_definition t;
  std::string_view name = trim_blanks(columns[0]);
  // Only one leading '*' is removed, and the rest is trimmed again: "* Old" gives "Old".
  if (!name.empty() && name.front() == '*') name = trim_blanks(name.substr(1));
  t.name = name;
  double* const parameters[] = {&t.Dx, &t.Dy, &t.Dz, &t.Rx, &t.Ry, &t.Rz, &t.Sc};
  // The index is always in range, because least equals first_parameter + 7 in every layout (13 and
  // 8).
  for (std::size_t i = 0; i < 7; ++i)
    *parameters[i] = leading_value(columns[where.first_parameter + i]);

  if (layout == datum_csv_layout::datum_trf) {
    t.description = cut_at_null(columns[where.description]);
  } else if (layout == datum_csv_layout::with_description && columns.size() > 8) {
    // The description is the rest of the line: it may hold commas.
    const std::size_t start = static_cast<std::size_t>(columns[8].data() - line.data());
    // columns[8] is a view into line, so the pointer distance is its offset: in
    // "A,1,2,3,4,5,6,7,x,y" it is 16 and the description is "x,y".
    t.description = cut_at_null(line.substr(start));
  }
  if (t.description.empty()) t.description = t.name;
  return t;
}

int write_datum_transform_csv(const std::string& path, const datum_transform_list& list,
                              Prompt& prompt) {
  if (trim_blanks(path).empty() || list.count() <= 0) return 0;
  try {
    const auto native = native_path(trim_blanks(path));
    if (!native) throw Failure("the path " + path + " cannot be reached");
    replace_file_contents(*native, datum_transform_csv_text(list));
    return 0;
  } catch (const Failure& failure) {
    prompt.show_message(std::string("An error occurred while writing the datum transform file: ") +
                        failure.what());
    return -1;
  }
}

}  // namespace ostrel::kestrel
