// The fields that a definition file stores, in one table: each keyed line with the values it
// holds in the order the file writes them, how each value is read and written, the group of
// the window that loads it, and the box that shows it where the window has one. The keyed
// reader, the writer and the loading of a definition into the window walk this table, so a
// field is named here once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kestrel/definition/inversion_definition.h"

namespace ostrel::kestrel {

// The group of the window that loads a value: the read commands take one group at a time.
// The tile values are loaded with the mesh, and only in refinement mode; the refinement
// mode a file holds is never loaded (the window keeps its own).
enum class field_group { parameters, observed_data, topography, mesh, tiles, not_loaded };

// What a value holds: a whole number, a 32-bit or 64-bit real, a text, or a list of data-type
// codes with their count.
enum class value_kind { whole, single, real, text, codes };

// How a value is written: a whole number, a fixed pattern ("0.0000"), the signed or plain
// general form, a text as it stands or trimmed, the first three codes of a list, or the
// leading codes of a list that are 0 or more (none leave the line out).
enum class written_form {
  whole,
  pattern,
  signed_general,
  general,
  text,
  trimmed_text,
  first_three_codes,
  leading_codes
};

// What reading does beyond taking the value: a value of 0 or less becomes 1; the value is
// taken only when text is left on the line, or only when it is also a number; a negative
// value becomes 0; a value other than 1 becomes 0; a code list that takes -1 in a file of
// version 3 (unused entries written as -1).
enum class read_rule {
  as_read,
  at_least_one,
  when_left,
  when_number,
  not_negative,
  one_or_zero,
  codes_from_minus_one_in_version_3
};

// How a box shows its value: a text box its plain form, a pattern, the text or the file name
// part of a path; a list the item at the value's position, or its second item for 1 and its
// first otherwise; a check box is checked for 1, or for any value but 0.
enum class shown_as {
  plain,
  pattern,
  text,
  file_name,
  position,
  second_item_for_one,
  checked_for_one,
  checked_unless_zero
};

// What the user's editing of a box stores in the value: nothing (its own handler or the
// checks take it), or the box's value (a number only when it passes the test).
enum class box_takes { nothing, any, above_zero, zero_or_above, not_zero };

// The box of the window that shows a value as it is and takes it back. The Mesh tab's
// texts, the tile texts, the column boxes, and the lists and option pairs that change the
// window's layout have code of their own and no box here.
struct field_box {
  std::string_view name;  // objectName; empty for no box
  shown_as shown = shown_as::plain;
  std::string_view pattern;  // of shown_as::pattern
  box_takes takes = box_takes::nothing;
  std::string_view second_name;  // another box that shows the same value
};

// Where a value lives in the definition. Numbers pass as doubles, which hold every whole
// number and real of the record exactly; a code list is its six entries and its count.
struct value_access {
  value_kind kind = value_kind::whole;
  double (*number)(const inversion_definition&) = nullptr;
  void (*set_number)(inversion_definition&, double) = nullptr;
  const std::string& (*text)(const inversion_definition&) = nullptr;
  void (*set_text)(inversion_definition&, std::string) = nullptr;
  std::array<int32_t, 6>& (*codes)(inversion_definition&) = nullptr;
  int32_t& (*code_count)(inversion_definition&) = nullptr;
  void (*copy)(const inversion_definition& from, inversion_definition& to) = nullptr;
};

// One value of a keyed line.
struct definition_value {
  value_access access;
  written_form written = written_form::whole;
  std::string_view pattern;  // of written_form::pattern
  std::string_view suffix;   // written straight after the value
  read_rule read = read_rule::as_read;
  field_box box;
  // The entries of the list that shows the value: a code outside them is refused when the
  // definition is loaded. Empty when loading takes any code.
  std::span<const std::string_view> list;

  constexpr definition_value then(std::string_view text) const {
    definition_value v = *this;
    v.suffix = text;
    return v;
  }
  constexpr definition_value read_as(read_rule rule) const {
    definition_value v = *this;
    v.read = rule;
    return v;
  }
  constexpr definition_value in(field_box shown_in) const {
    definition_value v = *this;
    v.box = shown_in;
    return v;
  }
  constexpr definition_value of_list(std::span<const std::string_view> entries) const {
    definition_value v = *this;
    v.list = entries;
    return v;
  }
};

inline constexpr std::size_t most_values_on_a_line = 11;

// One keyed line: its key as written (with its blanks and colon), the group that loads it
// and its values in the order written.
struct definition_line {
  std::string_view key;
  field_group group = field_group::not_loaded;
  std::size_t count = 0;
  std::array<definition_value, most_values_on_a_line> values{};

  std::span<const definition_value> entries() const { return {values.data(), count}; }
  // Returns the key as the reader compares it: the text before the colon, trimmed.
  std::string_view name() const;
};

// Every keyed line of a "Version 3.0" file, in the order the file writes them.
std::span<const definition_line> definition_lines();

// Returns the line of the key (compared exactly, letter case included), or nothing.
const definition_line* find_definition_line(std::string_view name);

// Copies the values of a group from one definition to the other as they stand.
void copy_field_group(field_group group, const inversion_definition& from,
                      inversion_definition& to);

// Returns the text a text box shows for the value (shown_as plain, pattern, text or
// file_name).
std::string box_text(const definition_value& value, const inversion_definition& d);

// Returns the value that the named box shows (by its name or its second name), or nothing.
const definition_value* find_box_value(std::string_view box_name);

// Returns the text that the named text box shows for the definition. A name that no text box
// of the table carries is the caller's mistake: it throws std::logic_error.
std::string named_box_text(std::string_view box_name, const inversion_definition& d);

// The texts of the two boxes whose value may be left unset, shown empty then
// ("Text_max_iter", "Text_inversion_background_topo"); their own handlers take them back.
std::string maximum_iterations_text(const inversion_definition& d);
std::string background_topo_text(const inversion_definition& d);

// Returns the item a list shows for the value (shown_as position or second_item_for_one),
// -1 for none.
int box_item(const definition_value& value, const inversion_definition& d);

// Returns whether a check box shows the value as checked.
bool box_checked(const definition_value& value, const inversion_definition& d);

// Stores a number typed into the value's box when it passes the box's test, rounded (halves
// to even) for a whole number; a refused number leaves the value as it was.
void take_box_number(const definition_value& value, inversion_definition& d, double number);

}  // namespace ostrel::kestrel
