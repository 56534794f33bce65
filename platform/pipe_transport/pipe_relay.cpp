/*
 * Runs on the pipe's computer: opens the local pipe by name, writes one hand-over byte to `out`
 * (after a refusal, followed by the four-byte error code), then copies raw bytes between the
 * socket and `in`/`out` until either side ends or fails. Once the byte is sent, message frames are
 * not looked at.
 */
#include "platform/pipe_transport/pipe_relay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/pipe_transport/pipe_client.h"
#include "platform/pipe_transport/socket_io.h"
#include "platform/pipe_transport/system_errors.h"

namespace ostrel::platform {

namespace {

// Loops over short writes; EINTR retries, while a failure or a zero write returns false so the
// caller stops.
bool write_all(int fd, const std::uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Moves what can be read from one descriptor to the other; false at end or failure.
bool carry(int from, int to) {
  // One read may carry only part of a message; the rest follows on later rounds.
  std::uint8_t buffer[65536];
  ssize_t n;
  do {
    n = ::read(from, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  return n > 0 && write_all(to, buffer, static_cast<size_t>(n));
}

}  // namespace

int run_pipe_relay(std::string_view name, std::chrono::milliseconds wait, int in, int out,
                   const PipeOptions& options) {
  std::unique_ptr<PipeConnection> connection;
  const OpenResult opened =
      PipeConnection::open("\\\\.\\pipe\\" + std::string(name), wait, options, connection);
  if (opened.code != system_error::success) {
    // The code is laid out in the same four bytes as a message length header.
    const auto number = frame_header(static_cast<std::uint32_t>(opened.code));
    const std::uint8_t answer[] = {handover_refused, number[0], number[1], number[2], number[3]};
    write_all(out, answer, sizeof answer);
    return opened.code;
  }
  if (!write_all(out, &handover_accepted, 1)) return system_error::broken_pipe;

  // Either end closing ends the connection: a caller waits for each reply before it closes.
  const int pipe = connection->native_handle();
  for (;;) {
    // Rebuilt each round so revents starts cleared.
    pollfd watch[2] = {{pipe, POLLIN, 0}, {in, POLLIN, 0}};
    if (::poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // revents also reports POLLHUP or POLLERR; the read then gives 0 or fails, and carry ends the
    // loop.
    if (watch[0].revents != 0 && !carry(pipe, out)) break;
    if (watch[1].revents != 0 && !carry(in, pipe)) break;
  }
  // Returns success even after a copy fails, because the pipe was reached.
  return system_error::success;
}

}  // namespace ostrel::platform
