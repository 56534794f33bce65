#include "platform/pipe_transport/pipe_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/pipe_transport/pipe_names.h"
#include "platform/pipe_transport/system_errors.h"

namespace ostrel::platform {

namespace {

constexpr int unlimited_instances = 255;

// Opens and locks the info file of a pipe; it stays locked while this program serves the
// pipe. A file removed by the previous owner between our open and our lock is opened anew.
int lock_info_file(const std::filesystem::path& path, UniqueFd& lock) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return system_error::from_errno(errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      return errno == EWOULDBLOCK ? system_error::pipe_busy : system_error::from_errno(errno);
    }
    struct stat opened {
    }, named{};
    if (::fstat(fd.get(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
      lock = std::move(fd);
      return system_error::success;
    }
  }
  return system_error::pipe_busy;
}

int write_default_timeout(int fd, int timeout_ms) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, timeout_ms).ptr;
  const auto size = static_cast<size_t>(end - text);
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text, size, 0) != static_cast<ssize_t>(size)) {
    return system_error::from_errno(errno);
  }
  return system_error::success;
}

// Returns true when the peer of a freshly accepted socket has already closed its end: a
// client that gave up waiting for an instance while it sat in the queue.
bool peer_has_left(int fd) {
  std::uint8_t byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

// The listening socket of one pipe name in this program, shared by all its instances.
class PipeListener {
 public:
  static int open(std::string_view name, const InstanceSettings& settings,
                  std::shared_ptr<PipeListener>& listener);
  ~PipeListener();

  // Takes the next client of the queue that is still there and may use the pipe, and hands
  // the instance over to it. Returns 0 with the client, or pipe_listening when none waits.
  int accept(UniqueFd& client);

  int max_instances = 1;
  int instances = 0;  // guarded by the registry's mutex

 private:
  LocalPipePaths paths_;
  UniqueFd lock_;
  UniqueFd socket_;
  ino_t socket_inode_ = 0;
  uid_t peer_uid_ = 0;
};

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<PipeListener>> registry;

}  // namespace

int PipeListener::open(std::string_view name, const InstanceSettings& settings,
                       std::shared_ptr<PipeListener>& listener) {
  auto made = std::make_shared<PipeListener>();
  made->max_instances = settings.max_instances;
  made->peer_uid_ = settings.options.expected_peer_uid();
  if (const int code = local_pipe_paths(name, made->paths_)) return code;
  if (const int code = lock_info_file(made->paths_.info, made->lock_)) return code;
  if (const int code = write_default_timeout(made->lock_.get(), settings.default_timeout_ms)) {
    return code;
  }
  // We hold the lock, so a socket file left at the path belongs to no live server.
  ::unlink(made->paths_.socket.c_str());
  made->socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!made->socket_) return system_error::from_errno(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, made->paths_.socket.c_str(), made->paths_.socket.native().size());
  if (::bind(made->socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    return system_error::from_errno(errno);
  }
  struct stat info {};
  if (::chmod(made->paths_.socket.c_str(), 0600) != 0 ||
      ::stat(made->paths_.socket.c_str(), &info) != 0 ||
      ::listen(made->socket_.get(), SOMAXCONN) != 0) {
    const int code = system_error::from_errno(errno);
    ::unlink(made->paths_.socket.c_str());
    return code;
  }
  made->socket_inode_ = info.st_ino;
  listener = std::move(made);
  return system_error::success;
}

PipeListener::~PipeListener() {
  if (socket_) {
    struct stat info {};
    if (::stat(paths_.socket.c_str(), &info) == 0 && info.st_ino == socket_inode_) {
      ::unlink(paths_.socket.c_str());
    }
  }
  if (lock_) ::unlink(paths_.info.c_str());
}

int PipeListener::accept(UniqueFd& client) {
  for (;;) {
    UniqueFd fd(::accept4(socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Nothing queued, or no descriptor to spare now: the client stays queued.
      return system_error::pipe_listening;
    }
    if (peer_has_left(fd.get())) continue;
    if (peer_user_id(fd.get()) != static_cast<long>(peer_uid_)) {
      ::send(fd.get(), &handover_refused, 1, MSG_NOSIGNAL);
      continue;
    }
    if (::send(fd.get(), &handover_accepted, 1, MSG_NOSIGNAL) != 1) continue;
    client = std::move(fd);
    return system_error::success;
  }
}

int PipeInstance::create(std::string_view name, const InstanceSettings& settings,
                         std::unique_ptr<PipeInstance>& instance) {
  if (settings.max_instances < 1 || settings.max_instances > unlimited_instances) {
    return system_error::invalid_parameter;
  }
  if (name.empty()) return system_error::invalid_name;
  LocalPipePaths paths;
  if (const int code = local_pipe_paths(name, paths)) return code;

  std::lock_guard guard(registry_mutex);
  auto& entry = registry[paths.socket.string()];
  std::shared_ptr<PipeListener> listener = entry.lock();
  if (!listener) {
    if (const int code = PipeListener::open(name, settings, listener)) return code;
    entry = listener;
  } else if (listener->max_instances != settings.max_instances) {
    return system_error::access_denied;
  }
  if (listener->max_instances != unlimited_instances &&
      listener->instances >= listener->max_instances) {
    return system_error::pipe_busy;
  }
  ++listener->instances;
  instance.reset(new PipeInstance(std::move(listener), settings));
  return system_error::success;
}

PipeInstance::PipeInstance(std::shared_ptr<PipeListener> listener, const InstanceSettings& settings)
    : listener_(std::move(listener)),
      default_timeout_ms_(settings.default_timeout_ms),
      partial_message_limit_(settings.options.partial_message_limit) {}

PipeInstance::~PipeInstance() {
  client_.reset();
  std::lock_guard guard(registry_mutex);
  --listener_->instances;
  listener_.reset();  // the last instance closes the pipe
}

int PipeInstance::connect() {
  if (client_) return system_error::pipe_connected;
  return listener_->accept(client_) == system_error::success ? system_error::pipe_connected
                                                             : system_error::pipe_listening;
}

int PipeInstance::read(std::span<std::uint8_t> buffer, size_t& count) {
  count = 0;
  if (!client_ && listener_->accept(client_) != system_error::success) {
    return system_error::pipe_listening;
  }
  // Takes what has arrived of the header, then of the body; a message may come in pieces.
  const auto receive = [this](std::uint8_t* into, size_t wanted, size_t& received) {
    while (received < wanted) {
      const ssize_t n = ::recv(client_.get(), into + received, wanted - received, MSG_DONTWAIT);
      if (n > 0) {
        if (header_received_ == 0 && into == header_)
          partial_since_ = std::chrono::steady_clock::now();
        received += static_cast<size_t>(n);
      } else if (n == 0 || errno == ECONNRESET) {
        return system_error::broken_pipe;
      } else if (errno != EINTR) {
        if (errno != EAGAIN) return system_error::from_errno(errno);
        // A message begun and left unfinished holds the instance only so long.
        const bool begun = header_received_ > 0;
        if (begun && std::chrono::steady_clock::now() - partial_since_ > partial_message_limit_) {
          return system_error::sem_timeout;
        }
        return system_error::no_data;
      }
    }
    return system_error::success;
  };
  if (const int code = receive(header_, frame_header_size, header_received_)) return code;
  const std::uint32_t length =
      frame_length(std::span<const std::uint8_t, frame_header_size>(header_));
  if (length > buffer.size()) return system_error::more_data;
  body_.resize(length);
  if (const int code = receive(body_.data(), length, body_received_)) return code;
  std::copy(body_.begin(), body_.end(), buffer.begin());
  count = length;
  forget_partial_message();
  return system_error::success;
}

int PipeInstance::write(std::span<const std::uint8_t> message, size_t& written) {
  written = 0;
  if (!client_) return system_error::pipe_listening;
  if (message.size() > UINT32_MAX) return system_error::invalid_parameter;
  const auto header = frame_header(static_cast<std::uint32_t>(message.size()));
  frame_.assign(header.begin(), header.end());
  frame_.insert(frame_.end(), message.begin(), message.end());
  const auto wait = std::chrono::milliseconds(default_timeout_ms_ > 0 ? default_timeout_ms_ : 50);
  size_t sent = 0;
  const int code = send_all(client_.get(), frame_, sent, deadline_after(wait));
  written = sent > frame_header_size ? sent - frame_header_size : 0;
  // Running out of time is not a failure: the short count tells the caller.
  return code == system_error::sem_timeout ? system_error::success : code;
}

bool PipeInstance::client_gone() const {
  if (!client_) return true;
  pollfd watched{client_.get(), POLLRDHUP, 0};
  int ready = 0;
  while ((ready = ::poll(&watched, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int PipeInstance::disconnect() {
  client_.reset();
  forget_partial_message();
  return system_error::success;
}

void PipeInstance::forget_partial_message() {
  header_received_ = 0;
  body_received_ = 0;
  body_.clear();
}

}  // namespace ostrel::platform
