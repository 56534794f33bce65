/*
 * Compares two observation files line by line. Each file is split into lines, and its count line
 * is the first line whose only word is all digits. Every line up to the later of the two count
 * lines must match once blanks are trimmed. Lines after it are compared only by their first three
 * words, so readings and errors may differ. The first mismatch comes back as a sentence naming
 * both files and their 1-based lines.
 */
#include "kestrel/inversion/variation_stations.h"

#include <string_view>
#include <vector>

#include "common/text_helpers.h"
#include "fileio/input_file.h"

namespace ostrel::kestrel {
namespace {

// Splits on runs of spaces and tabs; a blank or empty line gives no word, and each word is a view
// into `line`.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t at = line.find_first_not_of(" \t"); at != std::string_view::npos;) {
    const std::size_t end = line.find_first_of(" \t", at);
    words.push_back(line.substr(at, end - at));
    at = end == std::string_view::npos ? end : line.find_first_not_of(" \t", end);
  }
  return words;
}

// The lines are views into `text`.
struct ObservationText {
  std::string text;
  std::vector<std::string_view> lines;
  std::size_t count_line = 0;  // the line of the count, from 0; lines.size() when none
};

ObservationText read_observations(const std::filesystem::path& path) {
  ObservationText file{read_text_file(path), {}, 0};
  std::string_view text = file.text;
  // A trailing '\r' is dropped so that CRLF and LF files compare equal; a final newline adds no
  // empty line, since the loop stops once the rest is empty.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  file.count_line = file.lines.size();
  // For example, "  125 " is taken as the count; "125 3" or "-5" is not.
  for (std::size_t i = 0; i < file.lines.size(); ++i)
    if (const auto words = words_of(file.lines[i]);
        words.size() == 1 && words[0].find_first_not_of("0123456789") == std::string_view::npos) {
      file.count_line = i;
      break;
    }
  return file;
}

// The station of a datum line: its first three words.
std::string station(std::string_view line) {
  const auto words = words_of(line);
  std::string text;
  for (std::size_t i = 0; i < words.size() && i < 3; ++i)
    text += (i == 0 ? "" : " ") + std::string(words[i]);
  return text;
}

std::string trimmed(std::string_view line) { return std::string(trim_blanks(line)); }

}  // namespace

std::string station_difference(const std::filesystem::path& parent,
                               const std::filesystem::path& written) {
  const ObservationText there = read_observations(parent), here = read_observations(written);
  const auto at = [](const std::filesystem::path& path, std::size_t line) {
    return path.string() + " line " + std::to_string(line + 1);
  };
  // Counts on different lines show up as a differing head line, and counts with different values
  // fail as well.
  const std::size_t heads = std::max(there.count_line, here.count_line);
  for (std::size_t i = 0; i <= heads; ++i) {
    // A line past the end of one file compares as empty.
    const std::string a = i < there.lines.size() ? trimmed(there.lines[i]) : std::string();
    const std::string b = i < here.lines.size() ? trimmed(here.lines[i]) : std::string();
    if (a != b)
      return at(written, i) + " holds '" + b + "' where " + at(parent, i) + " holds '" + a + "'";
  }
  for (std::size_t i = heads + 1; i < std::max(there.lines.size(), here.lines.size()); ++i) {
    // For example, "100 200 5.0 12.3 0.5" and "100 200 5.0 13.1 0.4" match, but "100.0 200 5.0"
    // differs from "100 200 5.0", because the words are compared as text.
    const std::string a = i < there.lines.size() ? station(there.lines[i]) : std::string();
    const std::string b = i < here.lines.size() ? station(here.lines[i]) : std::string();
    if (a != b)
      return at(written, i) + " holds the station '" + b + "' where " + at(parent, i) + " holds '" +
             a + "'";
  }
  return {};
}

}  // namespace ostrel::kestrel
