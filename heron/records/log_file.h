// A file of notes that a run writes as it goes (the process log, the info file): one line
// at a time, each ended by CR LF, written only while the file is open. Each line reaches
// the file at once: the log is watched while the run goes on. The log is the run's own: a
// link, a pipe, a device or a folder in its place is refused, never written through. A
// failure throws FileError; what the run makes of it is RunContext's rule.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "fileio/append_file.h"

namespace ostrel::heron {

class LogFile {
 public:
  // Opens the file, emptied (replacing an older one) or as it is, to add to it.
  void open(const std::filesystem::path& file, AppendFile::Start start);
  bool is_open() const { return file_.has_value(); }
  // Writes the line and CR LF when the file is open; nothing otherwise.
  void write_line(std::string_view line);
  // Writes "hh:mm:ss " and the event.
  void write_event(std::string_view event, std::time_t time);
  // Closes the file; it counts as closed even when the close fails.
  void close();

 private:
  std::optional<AppendFile> file_;
};

}  // namespace ostrel::heron
