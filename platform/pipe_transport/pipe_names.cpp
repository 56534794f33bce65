/*
 * Splits a "\\server\pipe\name" address into host and name, decides whether the host is this
 * computer, and maps a pipe name to its socket and info paths. local_pipe_paths finds the base
 * folder (XDG_RUNTIME_DIR, else a per-user folder in the temporary one), secures each pipe folder
 * in turn, then escapes the name once with pipe_file_name so both paths share one file name.
 * Failures come back as system_error codes that callers pass on unchanged.
 */
#include "platform/pipe_transport/pipe_names.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/pipe_transport/system_errors.h"

namespace ostrel::platform {

namespace {

// Only ASCII capitals are folded; every other byte must match exactly, so "PIPE\" equals "pipe\".
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Characters outside this set, and a leading '.', are written as %XX by pipe_file_name, so a name
// can never hold '/' or be "." or "..".
bool is_kept_in_file_name(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~' || c == '+' || c == '=' || c == ',' || c == ':' ||
         c == '@';
}

// Makes a folder 0700 when missing; refuses one that is not a folder of this user, and
// closes one of this user that others may enter.
int secure_folder(const std::filesystem::path& folder) {
  // EEXIST is accepted so that an existing folder still goes through the ownership and mode checks
  // below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return system_error::from_errno(errno);
  }
  struct stat info {};
  // lstat does not follow a symbolic link, so a link at this path fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &info) != 0) return system_error::from_errno(errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return system_error::access_denied;
  // Any group or other bits are tightened to 0700; a chmod that fails refuses the folder.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return system_error::access_denied;
  }
  return system_error::success;
}

// The user's runtime folder; without XDG_RUNTIME_DIR a private folder in the temporary one.
int runtime_folder(std::filesystem::path& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute value is used; an empty or relative one falls back to the temporary folder.
  if (runtime != nullptr && runtime[0] == '/') {
    folder = runtime;
    return system_error::success;
  }
  std::error_code error;
  const auto temporary = std::filesystem::temp_directory_path(error);
  if (error) return system_error::file_not_found;
  // Named by user id, e.g. uid 1000 gives "ostrel-runtime-1000", and secured like the pipe
  // folders.
  folder = temporary / ("ostrel-runtime-" + std::to_string(::geteuid()));
  return secure_folder(folder);
}

}  // namespace

bool PipeAddress::is_local() const {
  // "." is always local; any other host is compared without case against this computer's name up
  // to its first dot.
  return host == "." || equal_ignoring_case(host, local_computer_name());
}

int parse_pipe_address(std::string_view text, PipeAddress& address) {
  // Traced: "\\srv\pipe\a\b" gives host "srv" and name "a\b"; backslashes after the prefix stay in
  // the name.
  if (!text.starts_with("\\\\")) return system_error::invalid_name;
  text.remove_prefix(2);
  const size_t host_end = text.find('\\');
  // An empty host, as in "\\\pipe\x", or no backslash after the host is refused.
  if (host_end == 0 || host_end == std::string_view::npos) return system_error::invalid_name;
  const std::string_view host = text.substr(0, host_end);
  text.remove_prefix(host_end + 1);
  if (text.size() < 5 || !equal_ignoring_case(text.substr(0, 5), "pipe\\")) {
    return system_error::invalid_name;
  }
  text.remove_prefix(5);
  if (text.empty()) return system_error::invalid_name;
  address.host = host;
  address.name = text;
  return system_error::success;
}

bool is_safe_host_name(std::string_view host) {
  // A leading '-' would make ssh read the host as an option.
  if (host.empty() || host.front() == '-') return false;
  for (const char c : host) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == ':' || c == '@';
    if (!ok) return false;
  }
  return true;
}

std::string local_computer_name() {
  char name[256] = {};
  // Passing one byte less than the zero-filled buffer keeps a terminating NUL even if the name is
  // cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string result(name);
  return result.substr(0, result.find('.'));
}

std::string pipe_file_name(std::string_view name) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string file;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // E.g. ".x/y" becomes "%2Ex%2Fy"; a '.' later in the name is kept as it is.
    if (is_kept_in_file_name(c) && !(i == 0 && c == '.')) {
      file += static_cast<char>(c);
    } else {
      file += '%';
      file += hex[c >> 4];
      file += hex[c & 15];
    }
  }
  return file;
}

int local_pipe_paths(std::string_view name, LocalPipePaths& paths) {
  if (name.empty()) return system_error::invalid_name;
  std::filesystem::path base;
  // The base from XDG_RUNTIME_DIR is not checked itself; the folders made under it are.
  if (const int code = runtime_folder(base)) return code;
  const auto ostrel = base / "ostrel";
  const auto sockets = ostrel / "pipe";
  const auto infos = ostrel / "pipe-info";
  // Parent first, so that each child is made inside a folder already checked.
  for (const auto& folder : {ostrel, sockets, infos}) {
    if (const int code = secure_folder(folder)) return code;
  }
  const std::string file = pipe_file_name(name);
  paths.socket = sockets / file;
  paths.info = infos / file;
  // sun_path must also hold the terminating NUL, hence >= rather than >.
  if (paths.socket.native().size() >= sizeof(sockaddr_un::sun_path)) {
    return system_error::filename_exced_range;
  }
  return system_error::success;
}

}  // namespace ostrel::platform
