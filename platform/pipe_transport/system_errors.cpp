/*
 * Maps the errno of a failed socket call to the pipe error numbers. Two or more errno values can
 * share one number, e.g. ENOENT and ECONNREFUSED both give file_not_found. Any value not listed
 * gives gen_failure.
 */
#include "platform/pipe_transport/system_errors.h"

#include <cerrno>

namespace ostrel::platform::system_error {

int from_errno(int error) {
  switch (error) {
    case 0:
      return success;
    case ENOENT:
    case ECONNREFUSED:
      return file_not_found;
    case EACCES:
    case EPERM:
      return access_denied;
    case EMFILE:
    case ENFILE:
      return too_many_open_files;
    case ENOMEM:
    case ENOBUFS:
      return not_enough_memory;
    case EPIPE:
    case ECONNRESET:
      return broken_pipe;
    case ETIMEDOUT:
      return sem_timeout;
    case ENAMETOOLONG:
      return filename_exced_range;
    // On a non-blocking socket, EAGAIN means nothing is there yet.
    case EAGAIN:
      return no_data;
    case EMSGSIZE:
      return more_data;
    case EINVAL:
      return invalid_parameter;
    default:
      return gen_failure;
  }
}

}  // namespace ostrel::platform::system_error
