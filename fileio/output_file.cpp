/*
 * Implements OutputFile. Bytes gather in a buffer, or go straight to the descriptor when a block
 * is large. commit() flushes, closes and, when the writing went to a temporary, has
 * run_record::put_in_place rename it over the final name. Temporaries are made through
 * run_record::create_temporary, so an undone run removes them, and discard() reports one gone once
 * it removes it here. The first write error is kept in failure_, so each later put or vectored
 * write throws that same error, and fail() always discards before it throws.
 */
#include "fileio/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "fileio/file_kind.h"
#include "fileio/run_files.h"

namespace ostrel {

namespace {

// The process number keeps two processes writing the same name apart: "out.txt" written by process
// 412 becomes "~out.txt.412.tmp" in the same folder.
std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
  return path.parent_path() /
         ("~" + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

// An open interrupted by a signal is tried again; O_CLOEXEC keeps the descriptor out of programs
// this process starts.
int open_retrying(const std::filesystem::path& path, int flags, mode_t mode = 0666) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// symlink_status does not follow a link, so only a plain file under the name is removed; errors
// are ignored because this runs while failing or destroying.
void remove_plain_file(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
    std::filesystem::remove(path, ignored);
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& path) : final_path_(path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) fail("create", path, EISDIR);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: written in place, as it is.
    path_ = path;
    remove_on_failure_ = false;
    descriptor_ = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor_ < 0) fail("create", path, errno);
    return;
  }
  // For a link, the temporary goes beside the file the link names, so the rename replaces that
  // file and the link stays as it is.
  if (std::filesystem::exists(status) &&
      std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    final_path_ = std::filesystem::canonical(path, error);
    if (error) fail("create", path, error.value());
  }
  path_ = temporary_sibling(final_path_);
  descriptor_ = run_record::create_temporary(path_, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor_ < 0) fail("create", path, errno);
  // Copies the permission bits of the file being replaced onto the temporary; a new file keeps
  // 0666 as the umask leaves it.
  struct stat older {};
  if (std::filesystem::exists(status) && ::stat(final_path_.c_str(), &older) == 0)
    ::fchmod(descriptor_, older.st_mode & 07777);
}

OutputFile::OutputFile(const std::filesystem::path& path, OwnFile) : final_path_(path) {
  refuse_all_but_plain_file(path, "write");
  path_ = temporary_sibling(path);
  // The temporary is made anew, never opened through whatever stood under its name (a
  // leftover of an ended process of the same number, or a link put there).
  constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  descriptor_ = run_record::create_temporary(path_, flags, 0666);
  // A leftover under the temporary's name is unlinked once and creation tried again, still with
  // O_EXCL, so nothing put there in between is opened.
  if (descriptor_ < 0 && errno == EEXIST && ::unlink(path_.c_str()) == 0)
    descriptor_ = run_record::create_temporary(path_, flags, 0666);
  if (descriptor_ < 0) fail("create", path, errno);
  struct stat older {};
  if (::lstat(path.c_str(), &older) == 0 && S_ISREG(older.st_mode))
    ::fchmod(descriptor_, older.st_mode & 07777);
}

OutputFile::OutputFile(const std::filesystem::path& path, InPlace how)
    : final_path_(path), path_(path), remove_on_failure_(how.remove_on_failure) {
  descriptor_ = run_record::open_in_place(
      path, O_RDWR | O_CLOEXEC | (how.truncate ? O_CREAT | O_TRUNC : 0), 0666);
  if (descriptor_ < 0) fail(how.truncate ? "create" : "open", path, errno);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

// Runs on each failure and on destruction without commit; because descriptor_ is reset to -1, a
// second call closes nothing twice.
void OutputFile::discard() noexcept {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  buffer_.clear();
  if (remove_on_failure_) remove_plain_file(path_);
  // Only a temporary is reported gone; an in-place file is never a temporary.
  if (path_ != final_path_) run_record::temporary_gone(path_);
}

void OutputFile::fail(std::string operation, const std::filesystem::path& path, int error) {
  failure_ = error;
  discard();
  throw FileError(std::move(operation), path, error);
}

void OutputFile::write(std::string_view bytes) {
  // Only with an empty buffer, so a large block never overtakes buffered bytes: 2 MiB after
  // nothing buffered goes out at once, while after 10 buffered bytes it is appended and the whole
  // buffer is flushed.
  if (buffer_.empty() && bytes.size() >= flush_size) {
    put(bytes);  // a large block goes straight to the file
    return;
  }
  buffer_.append(bytes);
  flush_if_full();
}

void OutputFile::write(std::span<const std::string_view> pieces) {
  if (failure_ != 0) fail("write", final_path_, failure_);
  std::vector<iovec> vectors;
  vectors.reserve(std::min<std::size_t>(pieces.size() + 1, IOV_MAX));
  const auto add = [&](std::string_view piece) {
    if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
  };
  add(buffer_);
  std::size_t next = 0;
  // Each round takes at most IOV_MAX vectors, the buffered bytes first, and writes them all before
  // the next pieces are added.
  while (!vectors.empty() || next < pieces.size()) {
    while (vectors.size() < IOV_MAX && next < pieces.size()) add(pieces[next++]);
    // A write may take part of the vectors: the rest stays, first piece trimmed.
    std::size_t first = 0;
    while (first < vectors.size()) {
      const ssize_t put =
          ::writev(descriptor_, vectors.data() + first, static_cast<int>(vectors.size() - first));
      if (put < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as a full device, so the loop cannot spin.
      if (put <= 0) fail("write", final_path_, put < 0 ? errno : ENOSPC);
      auto done = static_cast<std::size_t>(put);
      // Vectors of 5 and 8 bytes with 7 written: the first is passed, done becomes 2, and the
      // second moves 2 bytes on with 6 left.
      while (first < vectors.size() && done >= vectors[first].iov_len)
        done -= vectors[first++].iov_len;
      if (done > 0) {
        vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + done;
        vectors[first].iov_len -= done;
      }
    }
    vectors.clear();
  }
  buffer_.clear();
}

void OutputFile::flush() {
  put(buffer_);
  buffer_.clear();
}

void OutputFile::put(std::string_view bytes) {
  if (failure_ != 0) fail("write", final_path_, failure_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail("write", final_path_, put < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void OutputFile::commit() {
  if (committed_) return;
  flush();
  // The code treats EINTR from close as success and does not close again.
  if (::close(std::exchange(descriptor_, -1)) != 0 && errno != EINTR)
    fail("write", final_path_, errno);
  // Written in place, path_ already is the final name and nothing is renamed.
  if (path_ != final_path_) {
    if (const int error = run_record::put_in_place(path_, final_path_); error != 0)
      fail("put in place", final_path_, error);
  }
  committed_ = true;
}

}  // namespace ostrel
