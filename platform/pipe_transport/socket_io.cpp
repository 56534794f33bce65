/*
 * Gives sockets sends and receives that wait until a deadline: each non-blocking call that finds
 * no data or no room falls back to `wait_for`, which polls until the deadline. `poll_timeout`
 * turns a deadline into poll's millisecond argument, recomputed on every pass. The file also
 * encodes and decodes the 4-byte little-endian frame header, builds deadlines, and reads the
 * peer's user id.
 */
#include "platform/pipe_transport/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pipe_transport/system_errors.h"

namespace ostrel::platform {

namespace {

// Returns the poll time-out that reaches the deadline: -1 for none, at least 0.
int poll_timeout(Deadline deadline) {
  if (deadline == Deadline::max()) return -1;
  // Rounds up, so 0.3 ms left waits 1 ms instead of polling with 0 and spinning.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  // Capped at 1e9 ms so that the count fits in an int.
  return left.count() > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left.count());
}

int wait_for(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd watch{fd, events, 0};
    // Recomputed after each EINTR, so an interrupted poll does not stretch the deadline.
    const int timeout = poll_timeout(deadline);
    const int ready = ::poll(&watch, 1, timeout);
    if (ready > 0) return system_error::success;
    if (ready == 0) return system_error::sem_timeout;
    if (errno != EINTR) return system_error::from_errno(errno);
  }
}

}  // namespace

std::array<std::uint8_t, frame_header_size> frame_header(std::uint32_t length) {
  // Lowest byte first: a length of 300 gives {44, 1, 0, 0}.
  return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

std::uint32_t frame_length(std::span<const std::uint8_t, frame_header_size> header) {
  return std::uint32_t{header[0]} | std::uint32_t{header[1]} << 8 | std::uint32_t{header[2]} << 16 |
         std::uint32_t{header[3]} << 24;
}

int send_all(int fd, std::span<const std::uint8_t> bytes, size_t& sent, Deadline deadline) {
  sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer show as EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) return system_error::no_data;
    if (errno != EAGAIN) return system_error::from_errno(errno);
    // On time-out, `sent` keeps the count of bytes that already went out.
    if (const int code = wait_for(fd, POLLOUT, deadline)) return code;
  }
  return system_error::success;
}

int receive_exact(int fd, std::span<std::uint8_t> bytes, Deadline deadline) {
  size_t received = 0;
  while (received < bytes.size()) {
    // Never blocks in recv itself: the wait is the poll, so that the deadline holds.
    const ssize_t n = ::recv(fd, bytes.data() + received, bytes.size() - received, MSG_DONTWAIT);
    if (n > 0) {
      received += static_cast<size_t>(n);
      continue;
    }
    // A return of 0 is the peer's orderly close.
    if (n == 0 || errno == ECONNRESET) return system_error::broken_pipe;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return system_error::from_errno(errno);
    if (const int code = wait_for(fd, POLLIN, deadline)) return code;
  }
  return system_error::success;
}

Deadline deadline_after(std::chrono::milliseconds wait) {
  if (wait.count() < 0) return Deadline::max();
  return std::chrono::steady_clock::now() + wait;
}

long peer_user_id(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // SO_PEERCRED gives the credentials of the process that connected to a Unix-domain socket.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return static_cast<long>(credentials.uid);
}

}  // namespace ostrel::platform
