/*
 * Implements the console dialogue. A Console holds the arguments, a line reader over the input
 * stream and the output stream, and the free functions build prompts and name checks on it.
 * run_dialogue runs a program body inside a RunFiles run and turns each kind of exception into a
 * message and status 1. The file-name helpers take an argument when the command line holds one,
 * else prompt; output names are checked against the inputs and against existing files.
 * hold_output_folders normalizes, sorts and de-duplicates the folders before holding each one.
 */
#include "conprog/console.h"

#include <algorithm>
#include <istream>
#include <new>
#include <ostream>

#include "conprog/file_names.h"
#include "fileio/run_files.h"
#include "fortio/text_files.h"

namespace ostrel::conprog {
namespace {

constexpr std::string_view kNoFileName = " No file name supplied";
constexpr std::string_view kOverwrite = " The specified file already exists, overwrite [n] : ";

std::string replacing_input_message(const std::string& output, const std::string& input) {
  return " cannot write '" + output + "': it would replace the input file '" + input + "'";
}

// Returns the input that the output would replace, or nothing.
const std::string* replaced_input(const std::string& output,
                                  const std::vector<std::string>& inputs) {
  // Each output is compared against every input through native_path, so a name given with "\"
  // separators is matched too.
  for (const auto& input : inputs)
    if (same_file(native_path(output), native_path(input))) return &input;
  return nullptr;
}

}  // namespace

// lines_ must be built before reader_, which reads through it; the members are declared in that
// order.
Console::Console(std::vector<std::string> arguments, std::istream& in, std::ostream& out)
    : arguments_(std::move(arguments)), lines_(in), reader_(lines_), out_(out) {}

void Console::line(std::string_view text) { record(fortio::FreeRecord().text(text)); }

void Console::record(const fortio::FreeRecord& record) { out_ << record.str() << '\n'; }

void Console::empty_line() { out_ << '\n'; }

void Console::prompt(std::string_view text) { out_ << text << std::flush; }

void Console::flush() { out_ << std::flush; }

std::string Console::answer() {
  const auto line = reader_.read_line();
  // The end of the input gives an empty string, which the name checks below treat as no name.
  return line ? std::string(*line) : std::string();
}

int run_dialogue(Console& console, std::ostream& err, const std::function<void()>& body) {
  try {
    RunFiles files;  // undone, before the message, when the body stops or fails
    body();
    // keep is reached only when body returns; any throw skips it.
    files.keep();
    return 0;
  } catch (const Stop& stop) {
    console.line(stop.what());
  } catch (const std::bad_alloc&) {
    err << " out of memory\n";
  } catch (const std::length_error&) {
    // A length_error, such as a vector asked for more than its max_size, is reported as out of
    // memory too; both catches must come before std::exception, which would otherwise take them.
    err << " out of memory\n";
  } catch (const std::exception& failure) {
    err << ' ' << failure.what() << '\n';
  }
  return 1;
}

void hold_output_folders(Console& console, const std::vector<std::filesystem::path>& folders) {
  hold_output_folders(folders, [&console](std::string_view line) {
    console.line(line);
    console.flush();
  });
}

void hold_output_folders(const std::vector<std::filesystem::path>& folders,
                         const std::function<void(std::string_view line)>& say) {
  std::vector<std::filesystem::path> whole;
  for (const auto& folder : folders) {
    std::error_code error;
    // A path that is not a folder, or whose status cannot be read, is skipped.
    if (!std::filesystem::is_directory(folder, error)) continue;
    auto name = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    // When canonicalizing fails, the absolute path is normalized by its text alone.
    if (error) name = std::filesystem::absolute(folder).lexically_normal();
    while (!name.has_filename() && name.has_relative_path()) name = name.parent_path();
    whole.push_back(name);
  }
  // Sorting gives every run the same order of holds, and unique keeps one folder from being held
  // twice.
  std::sort(whole.begin(), whole.end());
  whole.erase(std::unique(whole.begin(), whole.end()), whole.end());
  for (const auto& folder : whole) {
    RunFiles::hold_folder(folder, [&] {
      say(" waiting for the other run that writes the folder " + folder.string() + " to end");
    });
  }
}

std::filesystem::path folder_of_output(std::string_view name) {
  const std::filesystem::path folder = native_path(name).parent_path();
  // "mesh" has an empty parent and gives "."; "out/mesh" gives "out".
  return folder.empty() ? "." : folder;
}

std::string get_file_name(Console& console, int position, std::string_view prompt) {
  if (console.has_argument(position)) return trim_trailing_blanks(console.argument(position));
  console.empty_line();
  console.prompt(prompt);
  return trim_trailing_blanks(console.answer());
}

void check_input_name(std::string_view name, std::string_view missing) {
  // An empty name is refused before it is looked up on disk.
  if (name.empty()) throw Stop(std::string(kNoFileName));
  // input_file_status throws for a name the system refuses, so only a truly missing file reaches
  // `missing`.
  if (!std::filesystem::exists(input_file_status(native_path(name))))
    throw Stop(std::string(missing));
}

void refuse_replacing_inputs(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs) {
  for (const auto& output : outputs)
    if (const std::string* input = replaced_input(output, inputs))
      throw Stop(replacing_input_message(output, *input));
}

std::string get_output_name(Console& console, int position, std::string_view prompt,
                            const std::vector<std::string>& inputs) {
  for (;;) {
    // Decided before reading: a typed name can be asked for again, but an argument cannot change,
    // so repeating the loop on it would never end.
    const bool typed = !console.has_argument(position);
    const std::string name = get_file_name(console, position, prompt);
    if (name.empty()) throw Stop(std::string(kNoFileName));
    if (const std::string* input = replaced_input(name, inputs)) {
      if (!typed) throw Stop(replacing_input_message(name, *input));
      console.line(replacing_input_message(name, *input));
      continue;
    }
    std::error_code error;
    // A failed existence check counts as no file, and an argument is never asked about
    // overwriting.
    if (!typed || !std::filesystem::exists(native_path(name), error)) return name;
    console.prompt(kOverwrite);
    const std::string reply = console.answer();
    // Only the first character counts. At the end of the input the reply is empty, and the next
    // name read is empty too, which stops the run.
    if (!reply.empty() && (reply.front() == 'y' || reply.front() == 'Y')) return name;
  }
}

}  // namespace ostrel::conprog
