// The console dialogue of the console programs (Plover and the utilities): arguments, prompts,
// answers, message lines and the way a run stops.
//
// Every line written begins with a blank; a message quoted with its own leading blank is
// therefore shown behind two. Prompts are written as they stand, without a line end, so
// the answer is typed on the same line. The end of the input answers a prompt with an
// empty line, so a dialogue fed from a script always comes to an end.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "conprog/stop.h"
#include "failure/failure.h"
#include "fortio/free_format.h"
#include "fortio/list_reader.h"

namespace ostrel::conprog {

// A failure below the dialogue: a file that cannot be opened, read or written, or an
// answer that is not a number. Its text names what and where, e.g.
// "cannot read the mesh file 'mesh', line 3: 'x' is not a real number".
using Failure = ostrel::Failure;

class Console {
 public:
  Console(std::vector<std::string> arguments, std::istream& in, std::ostream& out);

  // Returns the number of command-line arguments.
  int argument_count() const { return static_cast<int>(arguments_.size()); }
  // Returns true when the command line holds at least `position` arguments.
  bool has_argument(int position) const { return argument_count() >= position; }
  // Returns argument `position`, counted from 1.
  const std::string& argument(int position) const {
    return arguments_.at(static_cast<std::size_t>(position - 1));
  }

  // Writes a free-format line holding the text.
  void line(std::string_view text);
  // Writes a free-format record and ends its line.
  void record(const fortio::FreeRecord& record);
  void empty_line();
  // Writes the prompt without a line end.
  void prompt(std::string_view text);
  // Sends what was written on its way (a line that must be seen while the program waits).
  void flush();
  // Returns one console line, or an empty one at the end of the input.
  std::string answer();
  // Returns the reader of list-directed answers.
  fortio::ListReader& reader() { return reader_; }

 private:
  std::vector<std::string> arguments_;
  fortio::StreamLines lines_;
  fortio::ListReader reader_;
  std::ostream& out_;
};

// Runs a program's dialogue as one run (fileio/run_files.h): a stop or failure first undoes
// what the run wrote. A Stop writes its message as a console line; a Failure, an
// out-of-memory error or another error of the platform goes to `err`. Returns 0 when
// `body` ends normally, 1 after a stop or failure.
int run_dialogue(Console& console, std::ostream& err, const std::function<void()>& body);

// Returns a file name: argument `position` when the command line holds it, else, after an
// empty line and the prompt, the console's answer. Trailing blanks are dropped.
std::string get_file_name(Console& console, int position, std::string_view prompt);

// Stops with " No file name supplied" for an empty name and with `missing` when no file of
// that name exists; a name the system refuses throws FileError with its cause.
void check_input_name(std::string_view name,
                      std::string_view missing = " The specified file does not exist");

// Returns the output file name: as get_file_name, an empty name stopping the program. A
// typed name of an existing file is asked about (" The specified file already exists,
// overwrite [n] : "); any answer but y or Y asks for the name again. A name that would
// replace one of `inputs` is refused: a typed one is asked again, an argument stops.
std::string get_output_name(Console& console, int position, std::string_view prompt,
                            const std::vector<std::string>& inputs);

// Holds the folders that the run writes, for the rest of the run (fileio/run_files.h): one
// that another run writes is waited for, the console saying so. The folders are taken in
// the order of their full names, so that two runs writing the same folders never wait for
// each other; a folder that does not exist is left out (nothing is made here). Call inside
// run_dialogue, before the first file is written.
void hold_output_folders(Console& console, const std::vector<std::filesystem::path>& folders);
// The same, saying that it waits through `say`, which gets the message line (with its
// leading blank) and writes it at once.
void hold_output_folders(const std::vector<std::filesystem::path>& folders,
                         const std::function<void(std::string_view line)>& say);

// Returns the folder that holds the named output file ("." for a bare name).
std::filesystem::path folder_of_output(std::string_view name);

// Stops, before anything is written, when one of `outputs` would replace one of `inputs`.
void refuse_replacing_inputs(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs);

}  // namespace ostrel::conprog
