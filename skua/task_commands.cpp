/*
 * Turns the text of a request into a program's argument list, with no shell between.
 * split_command_words breaks the text into words. task_start_command passes the words on only when
 * the first is the task program. directory_or_copy_command maps a directory request onto a find
 * listing and a copy request onto cp, converting each path word to a native path first.
 */
#include "skua/task_commands.h"

#include "common/folders.h"
#include "common/path_text.h"
#include "skua/task_protocol.h"

namespace ostrel::skua {

namespace fs = std::filesystem;

namespace {

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Returns the native path, or why there is none.
Result<fs::path> path_here(const std::string& word) {
  auto path = native_path(word);
  // A failed conversion and an empty path are both refused, with the word quoted.
  if (!path || path->empty()) return Failure("'" + word + "' is not a path of this computer");
  return std::move(*path);
}

// Returns the folder as a word that find cannot take for an option or an expression.
std::string folder_word(const fs::path& folder) {
  if (folder.empty()) return ".";
  // A relative folder such as "-x" becomes "./-x", which find reads as a path.
  return folder.is_absolute() ? folder.string() : "./" + folder.string();
}

// Returns a file name as a pattern that matches only itself.
std::string literal_pattern(std::string_view name) {
  std::string pattern;
  for (const char c : name) {
    // Escapes the characters that -name treats as pattern syntax; "*" and "?" never reach here,
    // since a name with them takes the wildcard branch.
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The listing program's words for a path: its folder and the pattern of the names listed.
std::vector<std::string> listing_words(const std::string& word, const fs::path& path) {
  fs::path folder = path;
  std::string pattern = "*";
  const std::string name = path.filename().string();
  std::error_code ignored;
  // There are three cases. A wildcard last part lists its parent folder with that pattern. A word
  // ending in a separator, or naming a folder, lists that folder with "*". Any other name lists
  // its parent with the name matched literally, so "/d/a.txt" gives folder "/d" and pattern
  // "a.txt".
  if (has_wildcard(name)) {
    folder = path.parent_path();
    if (name != "*.*") pattern = name;  // "*.*" means every name, with a dot or without
  } else if (!name.empty() && !is_path_separator(word.back()) && !fs::is_directory(path, ignored)) {
    folder = path.parent_path();
    pattern = literal_pattern(name);
  }
  // -H follows a link given as the folder; a depth of exactly 1 lists the folder's entries, not
  // the folder itself or anything deeper.
  return {"find",  "-H", folder_word(folder), "-mindepth", "1", "-maxdepth", "1", "-name",
          pattern, "-ls"};
}

Result<platform::ProcessStart> directory_command(const std::vector<std::string>& words) {
  // The ">" must stand alone: "dir x >out" is three words and is refused.
  const bool to_file = words.size() == 4 && words[2] == ">";
  if (words.size() != 2 && !to_file) {
    return Failure("a directory request takes a path, and \"> \" with a file name for the listing");
  }
  const auto path = path_here(words[1]);
  if (!path) return path.failure();
  platform::ProcessStart start;
  start.arguments = listing_words(words[1], *path);
  if (to_file) {
    const auto listing = path_here(words[3]);
    if (!listing) return listing.failure();
    start.output_file = *listing;
  }
  return start;
}

Result<platform::ProcessStart> copy_command(const std::vector<std::string>& words) {
  if (words.size() != 3) return Failure("a copy request takes a source file and a target");
  if (has_wildcard(words[1]) || has_wildcard(words[2])) {
    return Failure("a copy request takes no wildcards");
  }
  const auto source = path_here(words[1]);
  if (!source) return source.failure();
  const auto target = path_here(words[2]);
  if (!target) return target.failure();
  platform::ProcessStart start;
  // "--" keeps a source that starts with "-" from being read as an option.
  start.arguments = {"cp", "--", source->string(), target->string()};
  return start;
}

}  // namespace

Result<std::vector<std::string>> split_command_words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) return words;
    std::string word;
    bool quoted = false;
    // A quote toggles quoting and is dropped, so a"b c"d is the one word "ab cd", and "" alone
    // gives an empty word.
    for (; at < text.size() && (quoted || text[at] != ' '); ++at) {
      const char c = text[at];
      // Control characters are refused even inside quotes.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        return Failure(std::string(refusal_control_character));
      }
      if (c == '"') {
        quoted = !quoted;
      } else {
        word += c;
      }
    }
    if (quoted) {
      return Failure(std::string(refusal_unpaired_quote));
    }
    words.push_back(std::move(word));
  }
}

Result<platform::ProcessStart> task_start_command(std::string_view text) {
  auto words = split_command_words(text);
  if (!words) return words.failure();
  if (words->empty() || words->front() != task_program) {
    return Failure(std::string(refusal_other_program));
  }
  platform::ProcessStart start;
  start.arguments = std::move(*words);
  return start;
}

Result<platform::ProcessStart> directory_or_copy_command(std::string_view text) {
  const auto words = split_command_words(text);
  if (!words) return words.failure();
  // An empty line has no command and falls through to the refusal.
  const std::string_view command = words->empty() ? std::string_view() : words->front();
  if (command == request_word(directory_request)) return directory_command(*words);
  if (command == request_word(copy_request)) return copy_command(*words);
  return Failure("only directory and copy requests are run");
}

}  // namespace ostrel::skua
