// Where Avocet's lines go: the console, the run's log, or both. Console and log lines
// end with LF. A stop ends the run with its message on the console, after the log has
// received its own text.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "conprog/stop.h"
#include "fortio/free_format.h"
#include "fortio/text_files.h"

namespace ostrel::avocet {

// Ends the run: the message is the console text; the log, when open, has had its line.
using conprog::Stop;

class RunLog {
 public:
  explicit RunLog(std::ostream& console) : console_(console) {}

  // Creates the log anew; it stays open to the end of the run.
  void open(const std::filesystem::path& path);
  bool is_open() const { return log_ != nullptr; }
  void close();

  // A line written as it stands.
  void console(std::string_view text);
  void log(std::string_view text);
  void both(std::string_view text) {
    console(text);
    log(text);
  }
  // A free-format line: a blank and the text.
  void console_free(std::string_view text) { console(fortio::FreeRecord().text(text).str()); }
  void log_free(std::string_view text) { log(fortio::FreeRecord().text(text).str()); }
  void both_free(std::string_view text) {
    console_free(text);
    log_free(text);
  }
  // Sends the console lines on their way (one that must be seen while the run waits).
  void flush_console();
  // Writes the text without a line end (a prompt).
  void prompt(std::string_view text);

  // Writes `log_text` to the log and returns the stop that ends the run with `message`.
  Stop stop(std::string_view log_text, std::string_view message);

 private:
  std::ostream& console_;
  std::unique_ptr<fortio::OutputFile> log_;
};

}  // namespace ostrel::avocet
