#include "fileio/run_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_error.h"
#include "fileio/folder_hold.h"
#include "fileio/stop_signals.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

enum class Kind {
  temporary_file,
  temporary_folder,
  made_file,
  replaced_file,
  removed_folder,
  set_aside,
  made_folder,
  process
};

// What stands under a name: which file, and when it was last written and how long it is.
struct Identity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  off_t size = 0;
};

Identity identity_of(const fs::path& path) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) return {};
  return {true, found.st_dev, found.st_ino, found.st_mtim, found.st_size};
}

struct Entry {
  Kind kind;
  fs::path path;
  fs::path kept;  // a replaced file's old content, or the name a folder was set aside under
  pid_t process = -1;
  // What the run left under the name of a made or replaced file, and whether the run writes
  // that file in place (its time and size then change as the run writes it).
  Identity left = {};
  bool in_place = false;
};

// Returns true when the file under the entry's name is still the one the run left there:
// no other process has written or removed it since.
bool still_left(const Entry& e) {
  const Identity now = identity_of(e.path);
  if (!e.left.present || !now.present) return e.left.present == now.present;
  if (now.device != e.left.device || now.inode != e.left.inode) return false;
  return e.in_place || (now.size == e.left.size && now.modified.tv_sec == e.left.modified.tv_sec &&
                        now.modified.tv_nsec == e.left.modified.tv_nsec);
}

// The process's one record. Never destroyed: a signal may arrive while the process ends.
struct Record {
  std::mutex mutex;
  bool active = false;
  std::atomic<bool> stop_taken = false;  // the thread of the stop signals has taken one
  std::vector<Entry> entries;
  std::vector<fs::path> spared;
  std::vector<FolderHold> holds;  // released once the run is undone or kept
};

Record& record() {
  static Record* const the_record = new Record;
  return *the_record;
}

fs::path whole_name(const fs::path& path) {
  std::error_code error;
  fs::path whole = fs::absolute(path, error);
  return error ? path : whole.lexically_normal();
}

fs::path kept_name(const fs::path& file) {
  return file.parent_path() /
         ("~" + file.filename().string() + "." + std::to_string(::getpid()) + ".kept");
}

// The entry that already answers for `path` (made, replaced, a temporary or spared), if
// any. A file written over a temporary of the run goes with the temporary.
bool answered_for(const Record& r, const fs::path& path) {
  if (std::find(r.spared.begin(), r.spared.end(), path) != r.spared.end()) return true;
  return std::any_of(r.entries.begin(), r.entries.end(), [&](const Entry& e) {
    return (e.kind == Kind::made_file || e.kind == Kind::replaced_file ||
            e.kind == Kind::temporary_file) &&
           e.path == path;
  });
}

// The run has written `path` again, which an entry already answers for: that entry learns
// what the run has left there now.
void relearn(Record& r, const fs::path& path, bool in_place) {
  for (Entry& e : r.entries) {
    if ((e.kind == Kind::made_file || e.kind == Kind::replaced_file) && e.path == path) {
      e.left = identity_of(path);
      e.in_place = e.in_place || in_place;
    }
  }
}

void forget(Record& r, Kind kind, const fs::path& path) {
  std::erase_if(r.entries, [&](const Entry& e) { return e.kind == kind && e.path == path; });
}

void remove_folder_tree(const fs::path& folder) noexcept {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void end_process(pid_t process) {
  ::kill(process, SIGKILL);
  while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Undoes the record, newest first; the caller holds the mutex.
void undo_locked(Record& r) {
  for (const Entry& e : r.entries)
    if (e.kind == Kind::process) end_process(e.process);
  for (auto e = r.entries.rbegin(); e != r.entries.rend(); ++e) {
    switch (e->kind) {
      case Kind::temporary_file:
        ::unlink(e->path.c_str());
        break;
      case Kind::made_file:
        if (still_left(*e)) ::unlink(e->path.c_str());
        break;
      case Kind::temporary_folder:
        remove_folder_tree(e->path);
        break;
      case Kind::replaced_file:
        // What another process wrote since stays; the older file is then no longer wanted.
        if (still_left(*e))
          ::rename(e->kept.c_str(), e->path.c_str());
        else
          ::unlink(e->kept.c_str());
        break;
      case Kind::removed_folder:
        // A folder another process made under the name since stays; the older one goes.
        if (!identity_of(e->path).present)
          ::rename(e->kept.c_str(), e->path.c_str());
        else
          remove_folder_tree(e->kept);
        break;
      case Kind::set_aside:
        if (!identity_of(e->path).present) ::rename(e->kept.c_str(), e->path.c_str());
        break;
      case Kind::made_folder:
        ::rmdir(e->path.c_str());
        break;
      case Kind::process:
        break;
    }
  }
  r.entries.clear();
}

void keep_locked(Record& r) {
  for (const Entry& e : r.entries) {
    if (e.kind == Kind::temporary_file) ::unlink(e.path.c_str());
    if (e.kind == Kind::temporary_folder) remove_folder_tree(e.path);
    if (e.kind == Kind::replaced_file) ::unlink(e.kept.c_str());
    if (e.kind == Kind::removed_folder) remove_folder_tree(e.kept);
  }
  r.entries.clear();
}

// A stop signal is waiting for its thread, or that thread has taken one.
bool stop_has_come(const Record& r) { return r.stop_taken || stop_signals::stop_asked(); }

// Takes the record for a writer of the program. Once a stop signal has arrived the writer
// waits here instead, for the end of the process, so that a stop is always carried out:
// the run is never kept, nor does it write on, after it.
std::unique_lock<std::mutex> take(Record& r) {
  std::unique_lock lock(r.mutex);
  if (r.stop_taken) {
    lock.unlock();
    for (;;) ::pause();
  }
  return lock;
}

int open_retrying(const fs::path& path, int flags, mode_t mode) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// What the thread of the stop signals does at one; see catch_stop_signals().
void take_stop(int signal, std::FILE* stream, const std::string& lead) {
  Record& r = record();
  r.stop_taken = true;
  r.mutex.lock();  // kept to the end: no writer of the program moves meanwhile
  // A run that has ended (kept or undone) has nothing to undo and was not stopped.
  if (r.active) {
    undo_locked(r);
    std::fflush(stdout);
    std::fprintf(stream, "%sthe run was stopped by %s\n", lead.c_str(),
                 stop_signals::signal_name(signal).c_str());
    std::fflush(stream);
  }
  stop_signals::end_by(signal);
}

}  // namespace

RunFiles::RunFiles() {
  Record& r = record();
  const auto lock = take(r);
  if (r.active) throw std::logic_error("a run is recorded already");
  r.active = true;
  r.entries.clear();
  r.spared.clear();
}

RunFiles::~RunFiles() {
  Record& r = record();
  const auto lock = take(r);
  undo_locked(r);
  r.spared.clear();
  r.holds.clear();  // only now may another run take the folders
  r.active = false;
}

bool RunFiles::make_folder(const fs::path& folder) {
  Record& r = record();
  const auto lock = take(r);
  if (::mkdir(folder.c_str(), 0777) == 0) {
    if (r.active) r.entries.push_back({Kind::made_folder, whole_name(folder), {}, -1});
    return true;
  }
  const int error = errno;
  std::error_code ignored;
  if (error == EEXIST && fs::is_directory(folder, ignored)) return true;
  errno = error == EEXIST ? ENOTDIR : error;
  return false;
}

void RunFiles::make_folders(const fs::path& folder) {
  fs::path whole = whole_name(folder);
  if (!whole.has_filename()) whole = whole.parent_path();
  std::vector<fs::path> missing;
  for (fs::path p = whole; p.has_relative_path(); p = p.parent_path()) {
    struct stat found {};
    if (::lstat(p.c_str(), &found) == 0) break;
    missing.push_back(p);
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at)
    if (!make_folder(*at)) throw FileError("make the folder", *at, errno);
}

bool RunFiles::hold_folder(const fs::path& folder, const std::function<void()>& before_waiting) {
  // A few tries at most: each one after the first follows a run that removed the folder.
  constexpr int most_tries = 16;
  const fs::path whole = whole_name(folder);
  bool said = false;
  const auto say_once = [&] {
    if (!std::exchange(said, true)) before_waiting();
  };
  for (int tries = 1;; ++tries) {
    {
      Record& r = record();
      const auto lock = take(r);
      if (!r.active) throw std::logic_error("a folder is held only by a recorded run");
      for (const FolderHold& held : r.holds)
        if (held.holds(whole)) return true;
    }
    make_folders(whole);
    FolderHold hold;
    try {
      hold = before_waiting ? FolderHold::take(whole, say_once) : FolderHold::try_take(whole);
    } catch (const FileError& error) {
      if (error.error_number() == ENOENT && tries < most_tries) continue;
      throw;
    }
    Record& r = record();
    const auto lock = take(r);
    if (!hold.held()) {
      // The other run writes there: the folders made for it are that run's to keep.
      std::erase_if(r.entries, [&](const Entry& e) {
        const fs::path below = whole.lexically_relative(e.path);
        return e.kind == Kind::made_folder && !below.empty() && *below.begin() != "..";
      });
      return false;
    }
    if (!hold.holds(whole) && tries < most_tries) continue;
    r.holds.push_back(std::move(hold));
    return true;
  }
}

void RunFiles::spare(const fs::path& file) {
  Record& r = record();
  const auto lock = take(r);
  r.spared.push_back(whole_name(file));
}

void RunFiles::keep() {
  Record& r = record();
  auto lock = take(r);
  if (stop_has_come(r)) {
    // A stop sent before the run's end wins, however late its thread wakes: that thread
    // undoes the run and ends the process.
    lock.unlock();
    for (;;) ::pause();
  }
  keep_locked(r);
  r.holds.clear();
  r.active = false;  // the run is over: a signal now has nothing to undo
}

void RunFiles::catch_stop_signals(std::FILE* stream, std::string_view message_lead) {
  ::signal(SIGXFSZ, SIG_IGN);
  stop_signals::catch_signals(
      [stream, lead = std::string(message_lead)](int signal) { take_stop(signal, stream, lead); });
}

void RunFiles::in_forked_child() noexcept {
  // The child's copy of the record is its parent's: it is left alone, never undone here.
  Record& r = record();
  new (&r.mutex) std::mutex;  // the parent's thread may have held it at the fork
  r.active = false;
  r.entries.clear();
  r.spared.clear();
  r.holds.clear();  // the parent's: closing the child's copies leaves them held
  r.stop_taken = false;
  stop_signals::in_forked_child();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

namespace run_record {

int create_temporary(const fs::path& path, int flags, mode_t mode) {
  Record& r = record();
  const auto lock = take(r);
  const int descriptor = open_retrying(path, flags, mode);
  if (descriptor >= 0 && r.active)
    r.entries.push_back({Kind::temporary_file, whole_name(path), {}, -1});
  return descriptor;
}

void temporary_gone(const fs::path& path) {
  Record& r = record();
  const auto lock = take(r);
  if (r.active) forget(r, Kind::temporary_file, whole_name(path));
}

int put_in_place(const fs::path& temporary, const fs::path& final) {
  Record& r = record();
  const auto lock = take(r);
  const fs::path whole = whole_name(final);
  std::optional<Entry> added;
  bool moved_aside = false;
  const bool answered = r.active && answered_for(r, whole);
  if (r.active && !answered) {
    struct stat older {};
    if (::lstat(final.c_str(), &older) != 0) {
      if (errno != ENOENT) return errno;
      added = Entry{Kind::made_file, whole, {}, -1};
    } else if (S_ISREG(older.st_mode) || S_ISLNK(older.st_mode)) {
      // Kept by a second name (its content is never written again; a link stays the link it
      // is); a file system without links has it moved aside for the moment of the rename.
      const fs::path kept = kept_name(whole);
      ::unlink(kept.c_str());
      if (::link(final.c_str(), kept.c_str()) != 0) {
        if (::rename(final.c_str(), kept.c_str()) != 0) return errno;
        moved_aside = true;
      }
      added = Entry{Kind::replaced_file, whole, kept, -1};
    }
  }
  if (::rename(temporary.c_str(), final.c_str()) != 0) {
    const int error = errno;
    if (added && added->kind == Kind::replaced_file) {
      if (moved_aside)
        ::rename(added->kept.c_str(), final.c_str());
      else
        ::unlink(added->kept.c_str());
    }
    return error;
  }
  if (r.active) {
    forget(r, Kind::temporary_file, whole_name(temporary));
    if (added) {
      added->left = identity_of(final);
      r.entries.push_back(*added);
    } else if (answered) {
      relearn(r, whole, false);
    }
  }
  return 0;
}

fs::path make_temporary_folder(std::string_view stem) {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) throw FileError("find the temporary folder for", std::string(stem), error.value());
  std::string name = (temp / (std::string(stem) + "XXXXXX")).string();
  Record& r = record();
  const auto lock = take(r);
  if (::mkdtemp(name.data()) == nullptr) throw FileError("make the folder", name, errno);
  if (r.active) r.entries.push_back({Kind::temporary_folder, name, {}, -1});
  return name;
}

void remove_temporary_folder(const fs::path& folder) noexcept {
  Record& r = record();
  const auto lock = take(r);
  remove_folder_tree(folder);
  if (r.active) forget(r, Kind::temporary_folder, folder);
}

pid_t fork_process() {
  Record& r = record();
  auto lock = take(r);  // so that a stop never misses a process just made
  const pid_t process = ::fork();
  if (process == 0) {
    lock.release();  // the child's mutex is made anew
    RunFiles::in_forked_child();
    return 0;
  }
  if (process > 0 && r.active) r.entries.push_back({Kind::process, {}, {}, process});
  return process;
}

void ended_process(pid_t process) {
  Record& r = record();
  const auto lock = take(r);
  std::erase_if(r.entries,
                [&](const Entry& e) { return e.kind == Kind::process && e.process == process; });
}

int remove_file(const fs::path& path) noexcept {
  Record& r = record();
  const auto lock = take(r);
  struct stat older {};
  if (::lstat(path.c_str(), &older) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(older.st_mode)) return EISDIR;
  const fs::path whole = whole_name(path);
  const bool answered = r.active && answered_for(r, whole);
  if (r.active && (S_ISREG(older.st_mode) || S_ISLNK(older.st_mode)) && !answered) {
    const fs::path kept = kept_name(whole);
    if (::rename(path.c_str(), kept.c_str()) == 0) {
      r.entries.push_back({Kind::replaced_file, whole, kept, -1});  // nothing left there
      return 0;
    }
  }
  const int reason = ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  if (answered) relearn(r, whole, false);
  return reason;
}

void remove_folder(const fs::path& folder) {
  Record& r = record();
  const auto lock = take(r);
  struct stat found {};
  if (::lstat(folder.c_str(), &found) != 0) {
    if (errno == ENOENT) return;
    throw FileError("remove the folder", folder, errno);
  }
  if (!S_ISDIR(found.st_mode)) throw FileError("remove the folder", folder, ENOTDIR);
  if (r.active) {
    const fs::path whole = whole_name(folder);
    const fs::path kept = kept_name(whole);
    remove_folder_tree(kept);  // one left by a run of this process number that was killed
    if (::rename(folder.c_str(), kept.c_str()) != 0)
      throw FileError("remove the folder", folder, errno);
    r.entries.push_back({Kind::removed_folder, whole, kept, -1});
    return;
  }
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) throw FileError("remove the folder", folder, error.value());
}

void set_aside(const fs::path& from, const fs::path& to) {
  Record& r = record();
  const auto lock = take(r);
  // Never over a file or folder of that name, not even an empty folder that rename takes.
  int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without that flag: the name is tested first instead.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0)
      errno = EEXIST;
    else
      moved = ::rename(from.c_str(), to.c_str());
  }
  if (moved != 0) throw FileError("set aside", from, errno, " as '" + to.string() + "'");
  if (r.active) r.entries.push_back({Kind::set_aside, whole_name(from), whole_name(to), -1});
}

int open_in_place(const fs::path& path, int flags, mode_t mode) {
  Record& r = record();
  const auto lock = take(r);
  if (!r.active) return open_retrying(path, flags, mode);
  // Through a link the file it names is written: that file is the one recorded.
  fs::path whole = whole_name(path);
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    const fs::path named = fs::canonical(path, error);
    if (!error) whole = named;
  }
  if (answered_for(r, whole)) {
    const int descriptor = open_retrying(path, flags, mode);
    if (descriptor >= 0) relearn(r, whole, true);
    return descriptor;
  }
  struct stat older {};
  const bool existed = ::lstat(whole.c_str(), &older) == 0;
  if (existed && S_ISREG(older.st_mode) && (flags & (O_WRONLY | O_RDWR)) != 0) {
    const fs::path kept = kept_name(whole);
    fs::copy_file(whole, kept, fs::copy_options::overwrite_existing, error);
    if (error) {
      errno = error.value();
      return -1;
    }
    const int descriptor = open_retrying(path, flags, mode);
    if (descriptor < 0) {
      const int failure = errno;
      ::unlink(kept.c_str());
      errno = failure;
      return -1;
    }
    r.entries.push_back({Kind::replaced_file, whole, kept, -1, identity_of(whole), true});
    return descriptor;
  }
  const int descriptor = open_retrying(path, flags, mode);
  if (descriptor >= 0 && !existed) {
    // A dangling link made the file it names.
    const fs::path made = fs::canonical(path, error);
    if (!error) whole = made;
    r.entries.push_back({Kind::made_file, whole, {}, -1, identity_of(whole), true});
  }
  return descriptor;
}

}  // namespace run_record

}  // namespace ostrel
