// What one run of a program does to the files around it, so that a run that fails, or is
// stopped by a signal, leaves every folder as it found it.
//
// While a RunFiles object lives, the writers of fileio/ record in it what they do:
// - an output written whole (OutputFile, NewFile) is a temporary beside its name until it
//   is put in place; a file it replaces is first kept aside under "~<name>.<pid>.kept";
// - a file written in place (ByteFile in its create mode, OutputFile::InPlace) is copied
//   aside first when it exists, or noted as made by the run when it does not.
// The program adds the folders it makes, and through run_record its temporary folders and
// the processes it starts.
// When the run fails (the object goes without keep()) or a stop signal arrives, the record
// is undone, newest first: processes are ended, temporaries and files the run made are
// removed, replaced and removed files and removed folders are put back, folders it made are
// removed once empty. keep() instead removes the kept copies and the temporaries. Files the run
// never opened are never touched, and neither is a file that another process wrote after the run:
// the undo compares what it finds under each name with what the run left there (the same file, and
// for a file put in place whole also its time and size), and drops its kept copy when they
// differ. A link found in the folder stays a link: one removed is kept aside as the link it
// is, one written through has the file it names kept and put back. One run at a time in a
// process; one run at a time in a folder through hold_folder().
//
// The record is the process's, not a value handed to the writers: the thread that takes a
// stop signal must reach it at any moment, and every writer of the project (the gridding
// library's scratch grids as much as a program's outputs) records into it without each
// caller above passing it along.
//
// Signals: catch_stop_signals() (called once, at the start of main) turns SIGTERM, SIGHUP
// and SIGINT into a failed run (one the program was started with ignored stays ignored,
// stop_signals.h): the thread that takes them, on one, undoes the record (holding the
// record, so the program's writers wait meanwhile, and from their next step on for good),
// writes the program's message, and ends the process by that signal; a signal sent before
// keep() wins over it, however late its thread wakes. SIGXFSZ is ignored, so a write past
// the file-size limit fails with EFBIG and the run fails like any other.
//
// Adopting it in a program:
//   int main(...) { ostrel::RunFiles::catch_stop_signals(stderr, " "); ... }
//   ... once the checks are done and before the first file is written:
//   RunFiles run;                  // records from here on
//   run.hold_folder(output, say);  // the output folder, made when missing, held till the end
//   RunFiles::make_folder(tile);   // a folder the run makes (also deeper in the program)
//   run.spare(log);                // a log that says why stays however the run ends
//   ... write through fileio/ ...  // recorded by the writers themselves
//   run.keep();                    // at the very end of a good run
// An exception that leaves the scope of `run` undoes it on the way.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

class RunFiles {
 public:
  // Starts recording. Throws std::logic_error when a run is recorded already.
  RunFiles();
  // Undoes the run unless keep() was called.
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Makes the folder when it is missing (its parent must exist); a folder made while a run
  // is recorded is removed by its undo when it is empty then. Returns false when there is
  // no folder of that name afterwards (the first file written into it then says why).
  static bool make_folder(const std::filesystem::path& folder);
  // Makes the folder with every missing folder above it, each as make_folder does. Throws
  // FileError("make the folder", ...) naming the one that cannot be made.
  static void make_folders(const std::filesystem::path& folder);
  // Holds `folder` for the rest of the run (fileio/folder_hold.h), so that no other run
  // writes it meanwhile; it is made first when missing, as make_folders does. When another
  // run holds it, waits for that run to end, calling `before_waiting` once first (to say
  // so); without `before_waiting` returns false at once, and the folders made for it are
  // left to the run that holds it. A folder that the run waited for and that is gone then
  // (the other run failed and removed it) is made anew. The hold goes once the run is kept
  // or undone. Returns true when held. Throws FileError when the folder cannot be made or
  // opened, and std::logic_error when no run is recorded.
  static bool hold_folder(const std::filesystem::path& folder,
                          const std::function<void()>& before_waiting = {});
  // A file that stays as the run leaves it, whatever way the run ends (a log that says
  // why it failed).
  void spare(const std::filesystem::path& file);

  // The run has ended well: its files stay, the copies of the files it replaced go, and
  // nothing more is recorded.
  void keep();

  // Catches SIGTERM, SIGHUP and SIGINT for the rest of the process (see above) and ignores
  // SIGXFSZ. On a signal `message_lead` followed by "the run was stopped by SIGTERM" (the
  // signal's name) and a line end is written to `stream`. Call once, before any thread is
  // started; threads started later inherit the blocked signals.
  static void catch_stop_signals(std::FILE* stream, std::string_view message_lead);
  // In a child just forked from a recording process (run_record::fork_process() calls it):
  // the child leaves the record to its parent, takes the stop signals as the program was
  // started with them and ends when the parent ends.
  static void in_forked_child() noexcept;
};

// The record as the writers of fileio/ use it. Each call does what its name says when no
// run is recorded.
namespace run_record {

// Opens (creates) `path`, a temporary file that an undo or keep() removes; returns the
// descriptor, or -1 with errno set.
int create_temporary(const std::filesystem::path& path, int flags, mode_t mode);
// The temporary is gone (renamed or removed by its owner).
void temporary_gone(const std::filesystem::path& path);
// Renames `temporary` to `final`; a file `final` that the run has not made or replaced
// yet is kept aside first, so that an undo puts it back. Returns 0, or an error number.
int put_in_place(const std::filesystem::path& temporary, const std::filesystem::path& final);
// Makes a new folder "<stem>XXXXXX" in the system's temporary folder and returns it; it
// is removed with its content however the run ends. Throws FileError.
std::filesystem::path make_temporary_folder(std::string_view stem);
// Removes a temporary folder of the run now, with its content.
void remove_temporary_folder(const std::filesystem::path& folder) noexcept;
// Forks a process of the run (fork() otherwise): an undo ends it (SIGKILL, then waits for
// it) unless it is reported ended first. The child starts with RunFiles::in_forked_child()
// done.
pid_t fork_process();
void ended_process(pid_t process);
// Removes a file or a link (not a folder); while a run is recorded it is moved aside
// instead, so that an undo puts it back. A missing file is no error. Returns 0, or the
// error number of a name that stays (EISDIR for a folder).
int remove_file(const std::filesystem::path& path) noexcept;
// Removes a folder with everything in it; a link in it is removed as the link it is, and
// what it names stays. While a run is recorded the folder is moved aside instead, so that an
// undo puts it back and keep() removes it. A missing folder is no error. Throws
// FileError("remove the folder", ...) when the name is no folder (a link to one included)
// or the folder cannot be moved or removed.
void remove_folder(const std::filesystem::path& folder);
// Renames the folder (or the link) `from` to `to`, a new name in the same folder, so that
// it stays whole beside what the run writes under its old name. While a run is recorded an
// undo renames it back, once nothing stands under the old name. Throws FileError("set
// aside", ...) when `to` exists or the rename fails.
void set_aside(const std::filesystem::path& from, const std::filesystem::path& to);
// Opens `path` to write it in place; its content is copied aside first when it exists
// (or it is noted as made by the run when it does not); through a link, the file it names.
// Returns the descriptor, or -1 with errno set.
int open_in_place(const std::filesystem::path& path, int flags, mode_t mode);

}  // namespace run_record

}  // namespace ostrel
