// Small helpers shared by the mesh, model and weighting file readers and writers:
// opening a text file with a reason for failure, messages and questions, and output files
// that leave nothing behind when writing fails. Internal to kestrel/files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"

namespace ostrel {
class prompt;
}

namespace ostrel::kestrel {

// Opens a file for reading; on failure returns a closed file and sets the reason.
TextFile open_text_file(const std::filesystem::path& path, std::string& reason);

// Returns the system's description of the error number.
std::string error_description(int error_number);

// Returns the message of a cell width that is not positive: "Bad x cell 3 0.00".
std::string bad_cell_message(char axis, int cell, double width);

// Shows a message through the prompt interface.
void show_message(prompt& prompter, std::string_view text);

// Asks for a text in an input box; returns nothing when the user cancels.
std::optional<std::string> ask_text(prompt& prompter, std::string_view question,
                                    std::string_view title, std::string_view default_answer);

// One on/off option of an options dialog.
struct check_option {
  std::string caption;
  std::string help;
  bool on = false;
};

// Lets the user set on/off options; returns false when the dialog is cancelled.
bool ask_check_options(prompt& prompter, std::string_view title,
                       std::vector<check_option>& options);

// An output file written through a large buffer. A file that is not committed is removed
// when the object goes out of scope, so that a failed write leaves nothing behind.
class output_file {
 public:
  explicit output_file(std::filesystem::path path);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Returns an empty text while all is well, else the description of the first failure.
  const std::string& error() const { return error_; }
  void write(std::string_view bytes);
  // Flushes and closes the file; returns an empty text or the description of the failure.
  std::string commit();

 private:
  struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::filesystem::path path_;
  std::unique_ptr<std::FILE, closer> file_;
  std::string error_;
  bool committed_ = false;
};

// Writes bytes to a file, replacing it. Returns an empty text, or the description of the
// failure after removing what was written.
std::string write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ostrel::kestrel
