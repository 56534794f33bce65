/*
 * Opens client connections to pipes and makes framed calls over them. PipeConnection::open parses
 * the address, then either connects a local Unix socket and waits for the server's one-byte
 * handover, or passes a remote address to open_remote_pipe, which may leave a carrier process and
 * shell errors. transact sends a length header and the request, then reads one reply frame.
 * call_named_pipe joins the two for a single call whose connection ends when it returns. Failures
 * come back as system error numbers.
 */
#include "platform/pipe_transport/pipe_client.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/pipe_transport/pipe_names.h"
#include "platform/pipe_transport/remote_pipe.h"
#include "platform/pipe_transport/system_errors.h"

namespace ostrel::platform {

namespace {

// A server that gives its pipe no default time-out lets clients wait this long.
constexpr std::chrono::milliseconds system_default_wait(50);
// How often a client retries while the server's queue is full.
constexpr std::chrono::milliseconds queue_retry(2);

// Returns the default wait that the server of a pipe published.
std::chrono::milliseconds published_default_wait(const std::filesystem::path& info) {
  // A missing info file leaves text empty, so from_chars fails and the system default applies.
  std::ifstream in(info, std::ios::binary);
  std::string text;
  std::getline(in, text);
  int milliseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  // "", "abc" and "0" all give 50 ms; "200" gives 200 ms.
  if (error != std::errc() || milliseconds == 0) return system_default_wait;
  return std::chrono::milliseconds(milliseconds);
}

OpenResult open_local_pipe(std::string_view name, std::chrono::milliseconds wait,
                           const PipeOptions& options, UniqueFd& socket) {
  LocalPipePaths paths;
  if (const int code = local_pipe_paths(name, paths)) return {code, true};
  // A wait of 0 asks for the default that the server published in its info file.
  if (wait.count() == 0) wait = published_default_wait(paths.info);
  // One deadline covers the connect retries and the handover read.
  const Deadline deadline = deadline_after(wait);

  // Non-blocking, so a full listen queue shows as EAGAIN instead of a blocked connect.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return {system_error::from_errno(errno), true};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed first, so a path shorter than sun_path stays NUL-terminated.
  std::memcpy(address.sun_path, paths.socket.c_str(), paths.socket.native().size());
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // An interrupted connect is retried at once, without a deadline check.
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return {system_error::from_errno(errno), true};
    // Only a full queue is waited on, in 2 ms sleeps until the deadline passes.
    if (std::chrono::steady_clock::now() >= deadline) return {system_error::sem_timeout, true};
    std::this_thread::sleep_for(queue_retry);  // the queue is full
  }
  // The peer's user id is checked before any byte is read from it.
  if (peer_user_id(fd.get()) != static_cast<long>(options.expected_peer_uid())) {
    return {system_error::access_denied, false};
  }
  std::uint8_t handover = 0;
  const int code = receive_exact(fd.get(), {&handover, 1}, deadline);
  // A server that closes before sending the handover byte is reported as file_not_found, as if no
  // instance were there.
  if (code == system_error::broken_pipe) return {system_error::file_not_found, true};
  if (code != system_error::success) return {code, true};
  // Any byte other than handover_accepted refuses the connection.
  if (handover != handover_accepted) return {system_error::access_denied, false};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // The socket goes back to blocking for the calls that follow.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return {system_error::from_errno(errno), false};
  }
  socket = std::move(fd);
  return {system_error::success, false};
}

}  // namespace

OpenResult PipeConnection::open(std::string_view address_text, std::chrono::milliseconds wait,
                                const PipeOptions& options,
                                std::unique_ptr<PipeConnection>& connection) {
  PipeAddress address;
  // A malformed address fails before any socket is made.
  if (const int code = parse_pipe_address(address_text, address)) return {code, true};
  UniqueFd socket;
  pid_t carrier = -1;
  ShellErrors shell_errors;
  OpenResult result = address.is_local()
                          ? open_local_pipe(address.name, wait, options, socket)
                          : open_remote_pipe(address, wait, options, socket, carrier, shell_errors);
  // Shell errors are taken even when the open fails, so a failing remote open still reports what
  // ssh printed.
  result.shell_errors = shell_errors.take_new();
  if (result.code == system_error::success) {
    connection.reset(new PipeConnection(std::move(socket), carrier, std::move(shell_errors)));
  }
  return result;
}

PipeConnection::PipeConnection(UniqueFd fd, pid_t relay_carrier, ShellErrors shell_errors)
    : fd_(std::move(fd)), carrier_(relay_carrier), shell_errors_(std::move(shell_errors)) {}

PipeConnection::~PipeConnection() {
  // The socket closes first, then the carrier ends; for a local pipe the carrier stays -1.
  fd_.reset();
  end_carrier(carrier_);
}

int PipeConnection::transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                             size_t& count, std::chrono::milliseconds reply_wait) {
  count = 0;
  // A connection ended by an earlier time-out answers broken_pipe to every later call.
  if (!fd_) return system_error::broken_pipe;
  // The frame length is 32 bits, so a larger request is refused before anything is sent.
  if (request.size() > UINT32_MAX) return system_error::invalid_parameter;
  const auto header = frame_header(static_cast<std::uint32_t>(request.size()));
  size_t sent = 0;
  if (const int code = send_all(fd_.get(), header, sent)) return code;
  if (const int code = send_all(fd_.get(), request, sent)) return code;

  // The reply deadline starts only once the whole request is sent.
  const Deadline deadline = deadline_after(reply_wait);
  const int code = receive_reply(reply, count, deadline);
  // A reply that did not come in time may still come: it must never be taken for the
  // reply of a later call, so the connection ends here.
  if (code == system_error::sem_timeout) fd_.reset();
  return code;
}

int PipeConnection::receive_reply(std::span<std::uint8_t> reply, size_t& count, Deadline deadline) {
  std::uint8_t reply_header[frame_header_size];
  if (const int code = receive_exact(fd_.get(), reply_header, deadline)) return code;
  const std::uint32_t length = frame_length(std::span<const std::uint8_t, 4>(reply_header));
  // A 10-byte reply into a 4-byte buffer reads 4, sets count to 4, skips the other 6 and returns
  // more_data.
  const size_t taken = std::min<size_t>(length, reply.size());
  if (const int code = receive_exact(fd_.get(), reply.first(taken), deadline)) return code;
  count = taken;
  if (taken == length) return system_error::success;
  // Pass over the rest, so that the next message starts where it should.
  std::uint8_t rest[4096];
  for (size_t left = length - taken; left > 0;) {
    const size_t piece = std::min(left, sizeof rest);
    // A failure while skipping returns that error, with count already holding the bytes kept.
    if (const int code = receive_exact(fd_.get(), {rest, piece}, deadline)) return code;
    left -= piece;
  }
  return system_error::more_data;
}

std::chrono::milliseconds reply_wait_for(std::chrono::milliseconds wait,
                                         const PipeOptions& options) {
  // A negative wait counts as 0, so a wait of 0 gives just reply_allowance.
  return std::max(wait, std::chrono::milliseconds(0)) + options.reply_allowance;
}

int call_named_pipe(std::string_view address, std::span<const std::uint8_t> request,
                    std::span<std::uint8_t> reply, size_t& count, std::chrono::milliseconds wait,
                    const PipeOptions& options) {
  count = 0;
  std::unique_ptr<PipeConnection> connection;
  // Each call opens a fresh connection, which closes (ending any carrier) when connection goes out
  // of scope.
  const OpenResult opened = PipeConnection::open(address, wait, options, connection);
  if (opened.code != system_error::success) return opened.code;
  return connection->transact(request, reply, count, reply_wait_for(wait, options));
}

}  // namespace ostrel::platform
