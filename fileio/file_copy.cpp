#include "fileio/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "fileio/descriptor.h"
#include "fileio/run_files.h"

namespace ostrel {

void copy_file_over(const std::filesystem::path& source, const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  const std::string to = " to '" + target.string() + "'";
  const auto fail = [&](int error_number) { throw FileError("copy", source, error_number, to); };
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (error) fail(error.value());
  // A pipe or a device would be waited on or read without end.
  if (!fs::is_regular_file(status))
    throw FileError("copy", source, 0, to + ": it is not a regular file");
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) fail(errno);
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) fail(errno);
  if (!S_ISREG(info.st_mode)) throw FileError("copy", source, 0, to + ": it is not a regular file");
  // A target that is the source itself would be emptied before it is read.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && existing.st_dev == info.st_dev &&
      existing.st_ino == info.st_ino)
    fail(EEXIST);
  // Written in place, as the run's record knows (a run that fails puts the target back).
  Descriptor out(run_record::open_in_place(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) fail(errno);
  ::fchmod(out.get(), info.st_mode & 07777);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno);
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) fail(put < 0 ? errno : ENOSPC);
      done += put;
    }
  }
  if (::close(out.release()) != 0 && errno != EINTR) fail(errno);
}

}  // namespace ostrel
