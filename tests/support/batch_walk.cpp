/*
 * Runs a small part of the cmd.exe batch language for tests. Walk reads a file's lines, expands
 * %name% and %~dp0 in each line when it is reached, and runs it as one statement, whose Outcome
 * says to go on, jump to a label or exit with a status. All state sits in the shared BatchWorld:
 * lowercase variable names, the current folder, errorlevel and the echoed text; call runs a nested
 * Walk on the same world. Any other command goes to world.program with the current folder, and its
 * result becomes errorlevel. A lone %, a missing label, exit without /b, an unknown comparison or
 * an open block throws std::runtime_error.
 */
#include "support/batch_walk.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the blank is trimmed, not tabs; text of blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// word must be given in lowercase; it matches in any case, and only as a whole word, so "remark"
// is not "rem".
bool starts_with_word(const std::string& text, std::string_view word) {
  return lower(text.substr(0, word.size())) == word &&
         (text.size() == word.size() || text[word.size()] == ' ');
}

// The first blank-separated word of the text, and what follows it.
std::pair<std::string, std::string> split_word(const std::string& text) {
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return {text, ""};
  // What follows the first blank is trimmed; with no blank the rest is empty.
  return {text.substr(0, blank), trimmed(text.substr(blank + 1))};
}

fs::path native(const fs::path& folder, std::string name) {
  // Backslashes become slashes before joining, so an absolute name replaces the folder.
  std::replace(name.begin(), name.end(), '\\', '/');
  return folder / name;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the batch file " + file.string());
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(bytes, line)) {
    // A trailing carriage return is dropped, so files with CRLF endings read like those with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// next goes on to the following line, jump to the line after the label, and exit ends the walk
// with status.
struct Outcome {
  enum class Kind { next, jump, exit } kind = Kind::next;
  std::string label;
  int status = 0;
};

class Walk {
 public:
  Walk(BatchWorld& world, const fs::path& file)
      : world_(world), file_(file), lines_(lines_of(file)) {}

  int run() {
    std::size_t at = 0;
    for (int steps = 0; at < lines_.size(); ++steps) {
      // Counts statements, not lines, so a goto loop stops after 100000 steps with an error.
      if (steps > 100000) throw std::runtime_error("endless loop in " + file_.string());
      const Outcome outcome = statement(expanded(lines_[at]));
      if (outcome.kind == Outcome::Kind::exit) return outcome.status;
      // A jump resumes after the label's line, which itself would do nothing.
      at = outcome.kind == Outcome::Kind::jump ? label_line(outcome.label) + 1 : at + 1;
    }
    // Running off the end gives the last errorlevel.
    return world_.errorlevel;
  }

 private:
  // %name% and %~dp0 replaced, as cmd.exe does when it reads the line.
  std::string expanded(const std::string& line) const {
    std::string text;
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (line[at] != '%') {
        text += line[at];
      } else if (line.compare(at, 5, "%~dp0") == 0) {
        text += file_.parent_path().string() + "\\";
        at += 4;
      } else {
        const auto end = line.find('%', at + 1);
        if (end == std::string::npos) throw std::runtime_error("lone % in: " + line);
        // Names match in any case, an undefined name expands to nothing, and %errorlevel% gives
        // the current number: with variables["name"] set to "x", "%Name%" becomes "x".
        const std::string name = lower(line.substr(at + 1, end - at - 1));
        if (name == "errorlevel")
          text += std::to_string(world_.errorlevel);
        else if (const auto found = world_.variables.find(name); found != world_.variables.end())
          text += found->second;
        at = end;
      }
    }
    return text;
  }

  std::size_t label_line(std::string label) const {
    // A label may be given with or without its colons; it is matched in lowercase against the
    // trimmed lines.
    if (label.starts_with(':')) label.erase(0, 1);
    if (label.ends_with(':')) label.pop_back();
    for (std::size_t at = 0; at < lines_.size(); ++at)
      if (lower(trimmed(lines_[at])) == ":" + lower(label)) return at;
    throw std::runtime_error("no label " + label + " in " + file_.string());
  }

  Outcome statement(std::string text) {
    text = trimmed(text);
    if (text.starts_with('@')) text = trimmed(text.substr(1));
    // Output sent to nul: nothing to keep.
    for (const std::string_view redirection : {" 2>nul", " >nul"})
      if (text.ends_with(redirection))
        text = trimmed(text.substr(0, text.size() - redirection.size()));
    // Blank lines, labels and rem lines do nothing.
    if (text.empty() || text.starts_with(':') || starts_with_word(text, "rem")) return {};
    if (text.starts_with('(')) {
      if (!text.ends_with(')')) throw std::runtime_error("open block: " + text);
      std::string inner = text.substr(1, text.size() - 2);
      // "(a & b)" runs a, then b; the first outcome other than next, or the last part's outcome,
      // is returned, so inner is never erased at npos.
      for (std::size_t at = 0; !inner.empty(); inner.erase(0, at + 1)) {
        at = inner.find('&');
        const Outcome outcome = statement(inner.substr(0, at));
        if (outcome.kind != Outcome::Kind::next || at == std::string::npos) return outcome;
      }
      return {};
    }
    const auto [word, rest] = split_word(text);
    const std::string command = lower(word);
    if (command == "if") return condition(rest);
    // Only the first word after goto names the label.
    if (command == "goto") return {Outcome::Kind::jump, split_word(rest).first, 0};
    if (command == "exit") {
      const auto [option, status] = split_word(rest);
      if (lower(option) != "/b") throw std::runtime_error("exit without /b: " + text);
      int value = 0;
      // std::from_chars leaves value at 0 when the status is no number, so "exit /b" exits with 0.
      std::from_chars(status.data(), status.data() + status.size(), value);
      world_.errorlevel = value;
      return {Outcome::Kind::exit, "", value};
    }
    if (command == "set") {
      const auto equals = rest.find('=');
      const std::string name = lower(rest.substr(0, equals));
      const std::string value = rest.substr(equals + 1);
      // An empty value removes the variable, as in cmd.exe.
      if (value.empty())
        world_.variables.erase(name);
      else
        world_.variables[name] = value;
    } else if (command == "echo") {
      world_.echoed += rest + "\n";
    } else if (command == "call") {
      const fs::path called = native(world_.folder, rest);
      // The called file is found from the current folder; a missing one sets errorlevel 1.
      world_.errorlevel = fs::is_regular_file(called) ? Walk(world_, called).run() : 1;
    } else if (command == "cd") {
      const fs::path target = native(world_.folder, rest);
      const bool found = fs::is_directory(target);
      // The folder is made canonical so later names join to a real path.
      if (found) world_.folder = fs::canonical(target);
      world_.errorlevel = found ? 0 : 1;
    } else if (command == "del") {
      fs::remove(native(world_.folder, rest));
      // del sets errorlevel 0 whether or not a file was removed.
      world_.errorlevel = 0;
    } else if (command == "copy") {
      const auto [from, to] = split_word(rest);
      std::error_code error;
      // The target is overwritten; any failure sets errorlevel 1.
      fs::copy_file(native(world_.folder, from), native(world_.folder, to),
                    fs::copy_options::overwrite_existing, error);
      world_.errorlevel = error ? 1 : 0;
    } else {
      // The whole statement text goes to the program runner.
      world_.errorlevel = world_.program(text, world_.folder);
    }
    return {};
  }

  Outcome condition(std::string text) {
    bool negated = false;
    if (starts_with_word(text, "not")) {
      negated = true;
      text = split_word(text).second;
    }
    const auto [first, after_first] = split_word(text);
    bool holds = false;
    std::string then;
    // Three forms are known: exist name, defined name, and a neq b, whose sides std::stol reads
    // and which throws on text that is no number.
    if (lower(first) == "exist") {
      const auto [name, rest] = split_word(after_first);
      holds = fs::exists(native(world_.folder, name));
      then = rest;
    } else if (lower(first) == "defined") {
      const auto [name, rest] = split_word(after_first);
      holds = world_.variables.contains(lower(name));
      then = rest;
    } else {
      const auto [operation, after_operation] = split_word(after_first);
      const auto [second, rest] = split_word(after_operation);
      if (lower(operation) != "neq") throw std::runtime_error("unknown comparison: " + text);
      holds = std::stol(first) != std::stol(second);
      then = rest;
    }
    // The statement after the condition runs only when the condition holds and is not negated, or
    // fails and is.
    if (holds == negated) return {};
    return statement(then);
  }

  // A reference, so nested walks change the same world.
  BatchWorld& world_;
  fs::path file_;
  std::vector<std::string> lines_;
};

}  // namespace

int walk_batch(BatchWorld& world, const fs::path& file) { return Walk(world, file).run(); }

}  // namespace ostrel::test
