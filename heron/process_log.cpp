#include "heron/process_log.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "heron/run_clock.h"

namespace ostrel::heron {

void ProcessLog::open(const std::filesystem::path& file) {
  close();
  file_.reset(std::fopen(file.c_str(), "wb"));
  if (!file_)
    throw std::system_error(errno, std::generic_category(),
                            "cannot create '" + file.string() + "'");
}

void ProcessLog::write_line(std::string_view line) {
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_.get());
  std::fwrite("\r\n", 1, 2, file_.get());
  // Every event reaches the file at once: the log is watched while the run goes on.
  std::fflush(file_.get());
}

void ProcessLog::write_event(std::string_view event, std::time_t time) {
  write_line(clock_time_text(time) + " " + std::string(event));
}

void ProcessLog::close() { file_.reset(); }

}  // namespace ostrel::heron
