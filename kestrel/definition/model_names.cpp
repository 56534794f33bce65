/*
 * Tells which definition texts name files, which paths are absolute (a leading slash or backslash,
 * or a drive letter and colon), and whether a name is safe in a batch line; only relative names
 * get the parent prefix.
 */
#include "kestrel/definition/model_names.h"

#include <cctype>

#include "common/number_format.h"
#include "common/script_text.h"
#include "common/text_helpers.h"

namespace ostrel::kestrel {

bool is_null_text(std::string_view text) { return equal_case_blind(trim_blanks(text), "null"); }

bool is_file_value(std::string_view text) {
  return !trim_blanks(text).empty() && !is_null_text(text) && !is_numeric(text);
}

bool is_absolute_path_text(std::string_view path) {
  if (path.empty()) return false;
  if (path[0] == '\\' || path[0] == '/') return true;
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string with_parent_prefix(std::string_view prefix, std::string_view name) {
  if (is_absolute_path_text(name)) return std::string(name);
  return std::string(prefix) + std::string(name);
}

bool is_batch_safe_name(std::string_view name) { return is_batch_safe_text(name); }

}  // namespace ostrel::kestrel
