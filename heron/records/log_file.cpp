/*
 * Holds an AppendFile in an optional that is present only while open. open first closes any file
 * already held. Each line goes out as one write with CR LF added.
 */
#include "heron/records/log_file.h"

#include <string>
#include <utility>

#include "heron/run/time_texts.h"

namespace ostrel::heron {

void LogFile::open(const std::filesystem::path& file, AppendFile::Start start) {
  close();
  file_.emplace(file, start, AppendFile::Links::refused);
}

void LogFile::write_line(std::string_view line) {
  if (!file_) return;
  std::string bytes;
  bytes.reserve(line.size() + 2);
  bytes.append(line).append("\r\n");
  file_->write(bytes);
}

void LogFile::write_event(std::string_view event, std::time_t time) {
  write_line(clock_time_text(time) + " " + std::string(event));
}

void LogFile::close() {
  if (!file_) return;
  // The optional is emptied before close, so a close that throws still leaves the log closed.
  auto closing = std::move(*file_);
  file_.reset();
  closing.close();
}

}  // namespace ostrel::heron
