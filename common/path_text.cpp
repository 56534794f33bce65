/*
 * Handles path texts as strings: take_apart splits a path into root, drive, separator and
 * components, normalised drops empty and "." steps and resolves "..", and joined writes the
 * components back with the separator. The public functions chain these. Those that need an
 * absolute form first put the current folder before a relative path, which is the only read of the
 * file system.
 */
#include "common/path_text.h"

#include <filesystem>
#include <vector>

#include "common/text_helpers.h"

namespace ostrel {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits on either separator and keeps empty pieces, so there is always at least one piece:
// "a//b/" gives "a", "", "b", "".
std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_path_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A path taken apart: its root ("C:\", "\\server\share\", "/", "\" or empty when
// relative), its drive, the components after the root and the separator to write.
struct PathParts {
  std::string root;
  std::string drive;
  std::vector<std::string_view> components;
  char separator = '/';
  bool relative() const { return root.empty(); }
};

PathParts take_apart(std::string_view path) {
  PathParts parts;
  std::string_view rest = path;
  // "C:x" also gets root "C:\"; "C:\x" leaves components "", "x", and normalised drops the empty
  // first piece.
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    parts.separator = '\\';
    parts.root = parts.drive + "\\";
    rest = path.substr(2);
  } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // The first two names after "\\" form the drive: "\\srv\sh\a" gives drive "\\srv\sh", root
    // "\\srv\sh\" and components "a". The components are set here, hence the early return.
    parts.separator = '\\';
    auto names = split_components(path.substr(2));
    std::size_t used = 0;
    parts.drive = "\\\\";
    if (!names.empty()) parts.drive += names[used++];
    if (used < names.size()) parts.drive += "\\" + std::string(names[used++]);
    parts.root = parts.drive + "\\";
    parts.components.assign(names.begin() + static_cast<std::ptrdiff_t>(used), names.end());
    return parts;
  } else if (!path.empty() && is_path_separator(path[0])) {
    // The rest is the whole path, so the first component is empty and is dropped later.
    parts.separator = path[0];
    parts.root = std::string(1, path[0]);
  } else {
    parts.separator =
        path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos ? '\\'
                                                                                              : '/';
  }
  parts.components = split_components(rest);
  return parts;
}

// Removes empty and "." components and resolves ".." (never above the root; kept at the
// front of a relative path).
std::vector<std::string_view> normalised(const PathParts& parts) {
  std::vector<std::string_view> kept;
  for (auto c : parts.components) {
    if (c.empty() || c == ".") continue;
    // A ".." pops a name. Above a root it is dropped. In a relative path with nothing to pop it is
    // kept: "a/../../b" gives "..", "b".
    if (c == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (c == ".." && !parts.relative()) {
      continue;
    } else {
      kept.push_back(c);
    }
  }
  return kept;
}

std::string joined(const std::vector<std::string_view>& parts, char separator,
                   std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) text += separator;
    text += parts[i];
  }
  return text;
}

std::string current_folder_text() {
  std::error_code error;
  auto folder = std::filesystem::current_path(error);
  return error ? std::string("/") : folder.string();
}

bool has_separator(std::string_view text) {
  return text.find_first_of("\\/") != std::string_view::npos;
}

std::string_view last_component(std::string_view path) {
  const auto at = path.find_last_of("\\/");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::string absolute_path_text(std::string_view path) {
  PathParts parts = take_apart(path);
  std::string resolved;
  if (parts.relative()) {
    // With "/home/u" as the current folder, "..\x" becomes "/home/u/../x" and then "/home/x";
    // every "\" turns into "/".
    resolved = current_folder_text() + "/" + std::string(path);
    for (char& c : resolved)
      if (c == '\\') c = '/';
    parts = take_apart(resolved);
  }
  // The root carries its own trailing separator and joined adds none, so "C:\" stays "C:\" and
  // "/a/b/" becomes "/a/b".
  return parts.root + joined(normalised(parts), parts.separator);
}

std::string file_name_of_path(std::string_view path) {
  std::string_view text = trim_blanks(path);
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  // Without a separator the untrimmed path comes back, cut at its first NUL.
  if (!has_separator(text)) return std::string(path.substr(0, path.find('\0')));
  if (is_path_separator(text.back())) return {};
  const std::string absolute = absolute_path_text(text);
  const PathParts parts = take_apart(absolute);
  return parts.components.empty() ? std::string{} : std::string(parts.components.back());
}

std::string folder_of_path(std::string_view path) {
  if (!has_separator(path)) return {};
  if (is_path_separator(path.back())) {
    if (path.find('.') == std::string_view::npos) return std::string(path);
    std::string absolute = absolute_path_text(path);
    // The absolute form lost the trailing separator, so it is added back: "x/./y/" gives the
    // current folder followed by "/x/y/".
    if (!is_path_separator(absolute.back())) absolute += take_apart(absolute).separator;
    return absolute;
  }
  const std::string absolute = absolute_path_text(path);
  // The +1 keeps the last separator in the folder.
  return absolute.substr(0, absolute.find_last_of("\\/") + 1);
}

std::string folder_with_separators(std::string_view path) {
  std::string folder = folder_of_path(path);
  if (folder.empty()) return {};
  // "C:\a\b.txt" gives folder "C:\a\", loses drive "C:" and leaves "\a\"; a file at the root of C:
  // leaves "\".
  const char separator = take_apart(folder).separator;
  const std::string drive = drive_of_path(folder);
  if (starts_with_text(folder, drive)) folder.erase(0, drive.size());
  const auto last = folder.find_last_of("\\/");
  folder = last == std::string::npos ? std::string{} : folder.substr(0, last + 1);
  if (folder.empty()) return {};
  if (!is_path_separator(folder.front())) folder.insert(0, 1, separator);
  if (!is_path_separator(folder.back())) folder += separator;
  return folder;
}

std::string file_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string{} : std::string(name.substr(dot + 1));
}

std::string file_base_name(std::string_view path) {
  const std::string_view name = last_component(path);
  return std::string(name.substr(0, name.rfind('.')));
}

std::string drive_of_path(std::string_view path) {
  return take_apart(absolute_path_text(path)).drive;
}

std::string canonical_path(std::string_view path) {
  const PathParts parts = take_apart(path);
  std::string text = parts.root + joined(normalised(parts), parts.separator);
  // Rooted results and empty ones return as they are: "./" reduces to empty.
  if (!parts.relative() || text.empty()) return text;
  // A relative path that ended in a separator keeps it.
  if (!path.empty() && is_path_separator(path.back())) text += parts.separator;
  return text;
}

std::string relative_path(std::string_view base_folder, std::string_view path) {
  if (base_folder.substr(0, 3) != path.substr(0, 3)) return std::string(path);
  // Pieces are split raw, not normalised. The base ends with a separator, so its last piece is
  // empty and needs no "..". Base "C:\a\b\" and path "C:\a\c\f.txt" share two pieces, "b" gives
  // one "..", and the result is "..\c\f.txt".
  const auto base = split_components(base_folder);
  const auto target = split_components(path);
  const char separator =
      take_apart(path).separator == '\\' || take_apart(base_folder).separator == '\\' ? '\\' : '/';
  std::size_t first = 0;
  while (first < base.size() && first < target.size() && base[first] == target[first]) ++first;
  const std::size_t base_last = base.size() - 1;
  std::string text;
  for (std::size_t i = first; i < base_last; ++i) {
    text += "..";
    text += separator;
  }
  return text + joined(target, separator, first);
}

}  // namespace ostrel
