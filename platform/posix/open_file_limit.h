// The limit of open files (descriptors) a process may have: its soft limit, which the
// system enforces, and the hard limit, up to which the process may raise it itself. A
// program that holds a descriptor for each of many clients or connections raises its soft
// limit at start, as servers do, so that the usual soft limit of 1024 does not bound it
// where the hard limit allows far more.
#pragma once

namespace ostrel::platform {

struct OpenFileLimit {
  long long soft = 0;  // what the process may have open now
  long long hard = 0;  // the most it may raise `soft` to by itself
};

// Returns the limits as they are now; "no limit" reads as the most the system lets a
// process open (fs.nr_open).
OpenFileLimit open_file_limit();

// Raises the soft limit to the hard one (to fs.nr_open when the hard one is "no limit") and
// returns the limits as they are then; a limit the system refuses to raise stays as it was.
OpenFileLimit raise_open_file_limit();

}  // namespace ostrel::platform
