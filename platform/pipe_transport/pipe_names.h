// How a pipe is named and where it lives. A pipe is addressed as "\\server\pipe\name";
// "." or this computer's own name is a local pipe, any other server is reached through ssh.
// A local pipe is a socket in the user's private runtime folder:
//   ${XDG_RUNTIME_DIR}/ostrel/pipe/<name>        the socket (0600, folder 0700)
//   ${XDG_RUNTIME_DIR}/ostrel/pipe-info/<name>   held locked by the server; holds its
//                                                default time-out for waiting clients
// Characters of a name that a file name cannot carry safely are written as %XX.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::platform {

struct PipeAddress {
  std::string host;  // "." for this computer
  std::string name;  // the pipe's name without any prefix

  // Returns true when the pipe is on this computer.
  bool is_local() const;
};

// Parses "\\server\pipe\name". Returns 0, or invalid_name for text of another form.
int parse_pipe_address(std::string_view text, PipeAddress& address);

// Returns true when a server name can be handed to ssh as a host (no option, no blanks).
bool is_safe_host_name(std::string_view host);

// Returns this computer's name: the host name up to its first ".", empty when unknown.
std::string local_computer_name();

struct LocalPipePaths {
  std::filesystem::path socket;
  std::filesystem::path info;
};

// Makes the private pipe folders when missing, checks that they belong to this user and
// nobody else may enter them, and returns the paths of the named pipe. Returns 0,
// invalid_name (empty name), filename_exced_range (too long for a socket) or access_denied.
int local_pipe_paths(std::string_view name, LocalPipePaths& paths);

// Returns the file name that stands for a pipe name.
std::string pipe_file_name(std::string_view name);

}  // namespace ostrel::platform
