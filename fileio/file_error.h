// The one error type of failed file calls, shared by every reader and writer that
// throws: which operation on which file, and the system's reason, e.g.
// "cannot create 'out.grd': Permission denied".
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel {

class FileError : public std::runtime_error {
 public:
  // The message is "cannot <operation> '<path>'<detail>: <reason>"; the reason is left
  // out when `error_number` is 0.
  FileError(std::string operation, const std::filesystem::path& path, int error_number,
            std::string_view detail = {});
  const std::string& operation() const { return operation_; }
  const std::filesystem::path& path() const { return path_; }
  int error_number() const { return error_number_; }

 private:
  std::string operation_;
  std::filesystem::path path_;
  int error_number_;
};

}  // namespace ostrel
