/*
 * Every line goes to the console stream and, only while the log is open, to the log file; stop
 * writes its log line before closing the log.
 */
#include "avocet/run_log.h"

#include <ostream>

namespace ostrel::avocet {

void RunLog::open(const std::filesystem::path& path) {
  log_ = std::make_unique<fortio::OutputFile>(path);
}

void RunLog::close() {
  if (!log_) return;
  // Moving the file out first leaves log_ empty even if close throws.
  auto log = std::move(log_);
  log->close();
}

void RunLog::console(std::string_view text) { console_ << text << '\n'; }

void RunLog::flush_console() { console_.flush(); }

void RunLog::log(std::string_view text) {
  if (log_) log_->line(text);
}

void RunLog::prompt(std::string_view text) { console_ << text << std::flush; }

Stop RunLog::stop(std::string_view log_text, std::string_view message) {
  log(log_text);
  close();
  return Stop(std::string(message));
}

}  // namespace ostrel::avocet
