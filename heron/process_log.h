// The process log of a run: one event a line, each ended by CR LF, written only while the
// log is open. Start opens it (replacing an older file); the clean-up closes it.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>

namespace ostrel::heron {

class ProcessLog {
 public:
  // Opens the log for writing, replacing an older file. Throws std::system_error when it
  // cannot be created.
  void open(const std::filesystem::path& file);
  bool is_open() const { return file_ != nullptr; }
  // Writes the line and CR LF when the log is open; nothing otherwise.
  void write_line(std::string_view line);
  // Writes "hh:mm:ss " and the event (the time given, or now).
  void write_event(std::string_view event, std::time_t time = std::time(nullptr));
  void close();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace ostrel::heron
