#include "kestrel/definition/definition_file_writer.h"

#include "common/error_message.h"
#include "common/number_format.h"
#include "common/text_helpers.h"
#include "fileio/output_file.h"
#include "kestrel/definition/definition_field_table.h"
#include "kestrel/definition/definition_file_sections.h"

namespace ostrel::kestrel {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view writing_action = "writing the parameters file";
constexpr std::string_view version_line = "Version 3.0";

// Returns the text of one value as the file writes it; empty for a code list that has no
// leading code.
std::string value_text(const definition_value& value, inversion_definition& d) {
  const value_access& access = value.access;
  std::string text;
  switch (value.written) {
    case written_form::whole:
      text = integer_text(static_cast<long long>(access.number(d)));
      break;
    case written_form::pattern:
      text = format_number(access.number(d), value.pattern);
      break;
    case written_form::signed_general:
      text = signed_general_text(static_cast<float>(access.number(d)));
      break;
    case written_form::general:
      text = general_text(static_cast<float>(access.number(d)));
      break;
    case written_form::text:
      text = access.text(d);
      break;
    case written_form::trimmed_text:
      text = trim_blanks(access.text(d));
      break;
    case written_form::first_three_codes: {
      const auto& codes = access.codes(d);
      text = integer_text(codes[0]) + " " + integer_text(codes[1]) + " " + integer_text(codes[2]);
      break;
    }
    case written_form::leading_codes: {
      // Counts the codes it lists, up to the first negative one.
      int32_t& count = access.code_count(d);
      count = 0;
      for (int32_t code : access.codes(d)) {
        if (code < 0) break;
        if (count++ > 0) text += ' ';
        text += integer_text(code);
      }
      break;
    }
  }
  return text + std::string(value.suffix);
}

// Returns the description with every line end made CR LF.
std::string with_crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += line_end;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Appends a keyed line: the key as written, then the values separated by single blanks. A
// line whose only value is a code list without codes is left out.
void write_line(std::string& out, const definition_line& line, inversion_definition& d) {
  std::string text(line.key);
  for (std::size_t i = 0; i < line.count; ++i) {
    const definition_value& value = line.values[i];
    const std::string written = value_text(value, d);
    if (written.empty() && value.access.kind == value_kind::codes && line.count == 1) return;
    if (i > 0) text += ' ';
    text += written;
  }
  out += text;
  out += line_end;
}

}  // namespace

std::string inversion_definition_text(inversion_definition& d, point_transformer* transformer) {
  std::string out;
  const auto add_line = [&out](std::string_view text) {
    out += text;
    out += line_end;
  };
  add_line(version_line);
  for (const definition_line& line : definition_lines()) write_line(out, line, d);
  if (transformer) transformer->set(d.point_transform);
  if (d.point_transform.is_defined()) {
    add_line(detail::transform_heading);
    write_point_transform_definition(out, d.point_transform);
  }
  add_line(detail::comments_heading);
  add_line(with_crlf_line_ends(d.description));
  return out;
}

int save_inversion_parameters(const std::filesystem::path& fname, inversion_definition& current,
                              Prompt& messages, point_transformer* transformer) {
  const std::string text = inversion_definition_text(current, transformer);
  // The file appears whole or not at all: read later, a cut-off definition would load its
  // first keys and defaults for the rest.
  try {
    OutputFile file(fname);
    file.write(text);
    file.commit();
  } catch (const FileError& failure) {
    show_error(messages, writing_action, failure.what());
    return -1;
  }
  return 0;
}

}  // namespace ostrel::kestrel
