// The system error numbers that the pipe stand-in reports. They keep the numbers of the
// system the pipe-call control was first written for, because its callers and their logs
// rely on them (121 for "no free instance in time", 109 for "client closed", ...).
#pragma once

namespace ostrel::platform::system_error {

inline constexpr int success = 0;
inline constexpr int file_not_found = 2;       // no pipe of that name
inline constexpr int too_many_open_files = 4;  // the open-file limit is reached
inline constexpr int access_denied = 5;        // peer of another user, unsafe pipe folder
inline constexpr int not_enough_memory = 8;
inline constexpr int gen_failure = 31;        // any other failure of the system call
inline constexpr int bad_netpath = 53;        // the other computer cannot be reached
inline constexpr int invalid_parameter = 87;  // e.g. an instance limit outside 1..255
inline constexpr int no_proc_slots = 89;      // no further process could be started here
inline constexpr int broken_pipe = 109;       // the other end closed
inline constexpr int sem_timeout = 121;       // no instance became free in time
inline constexpr int invalid_name = 123;      // empty or malformed pipe name
inline constexpr int filename_exced_range = 206;
inline constexpr int pipe_busy = 231;  // every instance in use, or the name is held
inline constexpr int no_data = 232;    // connected, nothing sent yet; or pipe closing
inline constexpr int pipe_not_connected = 233;
inline constexpr int more_data = 234;       // message longer than the buffer
inline constexpr int pipe_connected = 535;  // a client already holds the instance
inline constexpr int pipe_listening = 536;  // the instance still waits for a client

// Returns the system error number that stands for an errno value of a failed socket call.
int from_errno(int error);

}  // namespace ostrel::platform::system_error
