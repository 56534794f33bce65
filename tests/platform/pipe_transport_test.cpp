// Local pipes over real sockets: hand-over, whole messages, limits, waits and peer checks.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/pipe_test_support.h"
#include "platform/pipe_transport/pipe_client.h"
#include "platform/pipe_transport/pipe_names.h"
#include "platform/pipe_transport/pipe_server.h"
#include "platform/pipe_transport/system_errors.h"
#include "support/resource_limit.h"
#include "support/test_support.h"

using namespace ostrel::platform;
using namespace ostrel::test;
using namespace std::chrono_literals;

namespace {

// The local host "." and the pipe name "survey", matching the name given to PipeInstance::create.
constexpr const char* address = R"(\\.\pipe\survey)";

// Creates one instance of "survey", by default allowing a single instance with a 250 ms default
// time-out. A failed create is reported by the expectation, and the pointer then comes back empty.
std::unique_ptr<PipeInstance> make_instance(int max_instances = 1, int default_timeout_ms = 250,
                                            PipeOptions options = {}) {
  std::unique_ptr<PipeInstance> instance;
  InstanceSettings settings{max_instances, default_timeout_ms, std::move(options)};
  EXPECT_EQ(PipeInstance::create("survey", settings, instance), 0);
  return instance;
}

// The client opens on its own thread while this thread keeps calling connect so the instance
// accepts. The expectation requires result code 0.
std::unique_ptr<PipeConnection> open_while_accepting(PipeInstance& instance,
                                                     std::chrono::milliseconds wait = 1000ms) {
  auto [result, connection] = while_serving(
      [wait] {
        std::unique_ptr<PipeConnection> opened;
        const OpenResult result = PipeConnection::open(address, wait, {}, opened);
        return std::pair{result, std::move(opened)};
      },
      [&] { instance.connect(); });
  EXPECT_EQ(result.code, 0);
  return std::move(connection);
}

// A client that speaks the wire form by hand, to send messages in pieces.
UniqueFd raw_client(PipeInstance& instance) {
  LocalPipePaths paths;
  EXPECT_EQ(local_pipe_paths("survey", paths), 0);
  // A plain Unix stream socket is connected to the pipe's socket file, with no PipeConnection
  // involved.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::strcpy(to.sun_path, paths.socket.c_str());
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  // The kernel queues the connection, so the instance can accept it after the client's connect
  // returns. connect then reports pipe_connected.
  EXPECT_EQ(instance.connect(), system_error::pipe_connected);
  std::uint8_t handover = 0;
  // The server first sends a single hand-over byte, which must equal handover_accepted before any
  // message is sent.
  EXPECT_EQ(::recv(fd.get(), &handover, 1, 0), 1);
  EXPECT_EQ(handover, handover_accepted);
  return fd;
}

void send_bytes(int fd, std::vector<std::uint8_t> bytes) {
  // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. The whole vector must go
  // out in one send.
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

}  // namespace

TEST(PipeTransport, RequestAndReplyTravelWholeAndCloseIsSeen) {
  auto instance = make_instance();
  // With no client yet, both connect and read report pipe_listening.
  EXPECT_EQ(instance->connect(), system_error::pipe_listening);
  std::vector<std::uint8_t> buffer(64);
  size_t count = 0;
  EXPECT_EQ(instance->read(buffer, count), system_error::pipe_listening);

  auto connection = open_while_accepting(*instance);
  ASSERT_TRUE(connection);
  // A connected instance with nothing sent reads no_data.
  EXPECT_EQ(instance->read(buffer, count), system_error::no_data);

  std::vector<std::uint8_t> request;
  const auto reply = while_serving(
      [&] {
        std::vector<std::uint8_t> answer(64);
        size_t got = 0;
        EXPECT_EQ(connection->transact(bytes_of("Num pipes:"), answer, got), 0);
        answer.resize(got);
        return answer;
      },
      [&] {
        // The empty-request guard makes the server step read and answer only the first request.
        // read_next keeps retrying past the "nothing yet" codes.
        if (request.empty() && read_next(*instance, request) == 0) {
          size_t written = 0;
          EXPECT_EQ(instance->write(bytes_of("Server: x"), written), 0);
          // All 9 bytes of "Server: x" are written in one call.
          EXPECT_EQ(written, 9u);
        }
      });
  EXPECT_EQ(text_of(request), "Num pipes:");
  EXPECT_EQ(text_of(reply), "Server: x");

  // Destroying the connection closes the client end, which the server's next read sees as
  // broken_pipe.
  connection.reset();
  EXPECT_EQ(read_next(*instance, request), system_error::broken_pipe);
}

TEST(PipeTransport, ReadsOnlyWholeMessagesThatFitTheBuffer) {
  auto instance = make_instance();
  UniqueFd client = raw_client(*instance);
  std::vector<std::uint8_t> buffer(8);
  size_t count = 0;

  // A message on the wire is a 4-byte little-endian length followed by that many bytes. Here only
  // 2 of the 4 header bytes have arrived.
  send_bytes(client.get(), {5, 0});  // half a header
  EXPECT_EQ(instance->read(buffer, count), system_error::no_data);
  // The header is now whole (5,0,0,0 means 5 bytes) but only "ab" has come, and read still gives
  // nothing until the message is complete.
  send_bytes(client.get(), {0, 0, 'a', 'b'});
  EXPECT_EQ(instance->read(buffer, count), system_error::no_data);
  // "cde" completes "abcde". The bytes 8,0,0,0 that follow already begin the next message's
  // header.
  send_bytes(client.get(), {'c', 'd', 'e', 8, 0, 0, 0});
  ASSERT_EQ(instance->read(buffer, count), 0);
  EXPECT_EQ(text_of({buffer.data(), count}), "abcde");

  // Eight bytes complete the second message, and then 0,0,0,0 is the header of a message with no
  // bytes.
  send_bytes(client.get(), {'1', '2', '3', '4', '5', '6', '7', '8', 0, 0, 0, 0});
  ASSERT_EQ(instance->read(buffer, count), 0);  // exactly the buffer's size
  EXPECT_EQ(count, 8u);
  ASSERT_EQ(instance->read(buffer, count), 0);  // an empty message
  EXPECT_EQ(count, 0u);

  // A 9-byte message against the 8-byte buffer gives more_data.
  send_bytes(client.get(), {9, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  EXPECT_EQ(instance->read(buffer, count), system_error::more_data);  // one byte more
}

TEST(PipeTransport, InstanceLimitsFollowTheFirstInstance) {
  // create builds an instance allowing max instances and returns the code together with the
  // instance.
  const auto create = [](int max) {
    std::unique_ptr<PipeInstance> instance;
    return std::pair{PipeInstance::create("survey", {max, 250, {}}, instance), std::move(instance)};
  };
  // Only 1 to 255 instances are accepted; 0, 256 and 300 give invalid_parameter.
  EXPECT_EQ(create(0).first, system_error::invalid_parameter);
  EXPECT_EQ(create(256).first, system_error::invalid_parameter);
  EXPECT_EQ(create(300).first, system_error::invalid_parameter);
  {
    auto first = create(2);
    ASSERT_EQ(first.first, 0);
    // Later instances must ask for the first instance's limit: 3 against 2 is access_denied. A
    // third instance at a limit of 2 gives pipe_busy.
    EXPECT_EQ(create(3).first, system_error::access_denied);
    auto second = create(2);
    EXPECT_EQ(second.first, 0);
    EXPECT_EQ(create(2).first, system_error::pipe_busy);
  }
  // Leaving the scope destroys both instances, so the name starts over and may take a new limit.
  // At 255 the count is not capped: 300 more instances are created after this one.
  auto unlimited = create(255);
  ASSERT_EQ(unlimited.first, 0);
  std::vector<std::unique_ptr<PipeInstance>> many;
  for (int i = 0; i < 300; ++i) {
    auto more = create(255);
    ASSERT_EQ(more.first, 0);
    many.push_back(std::move(more.second));
  }
}

TEST(PipeTransport, ANameServedByAnotherProgramIsBusy) {
  LocalPipePaths paths;
  ASSERT_EQ(local_pipe_paths("survey", paths), 0);
  // An exclusive flock on the info file stands for another program serving the name, so create
  // gives pipe_busy until the lock is dropped.
  UniqueFd held(::open(paths.info.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
  std::unique_ptr<PipeInstance> instance;
  EXPECT_EQ(PipeInstance::create("survey", {1, 250, {}}, instance), system_error::pipe_busy);
  held.reset();
  EXPECT_EQ(PipeInstance::create("survey", {1, 250, {}}, instance), 0);
}

TEST(PipeTransport, SocketIsOwnerOnlyAndAStaleOneIsReplaced) {
  LocalPipePaths paths;
  ASSERT_EQ(local_pipe_paths("survey", paths), 0);
  {
    // A server that ended without cleaning up left its socket behind.
    UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    // Binding creates the socket file. Closing the descriptor at the end of the scope leaves the
    // file behind with nothing listening on it.
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strcpy(at.sun_path, paths.socket.c_str());
    ASSERT_EQ(::bind(stale.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  }
  {
    // Creating the instance replaces the stale file with a socket of mode 0600 that accepts
    // clients.
    auto instance = make_instance();
    struct stat info {};
    ASSERT_EQ(::stat(paths.socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(open_while_accepting(*instance));
  }
  // Once the last instance is destroyed, the socket file is gone.
  EXPECT_FALSE(std::filesystem::exists(paths.socket));  // the last instance removes it
}

TEST(PipeTransport, MissingPipeFailsAtOnceWhileWaiting) {
  std::unique_ptr<PipeConnection> connection;
  const auto start = std::chrono::steady_clock::now();
  // A name nobody serves gives file_not_found, flagged while_waiting, well within the 5 s wait.
  const OpenResult result = PipeConnection::open(address, 5000ms, {}, connection);
  EXPECT_EQ(result.code, system_error::file_not_found);
  EXPECT_TRUE(result.while_waiting);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // Text that is not in address form gives invalid_name.
  EXPECT_EQ(PipeConnection::open("pipe", 0ms, {}, connection).code, system_error::invalid_name);
}

// A client at its limit of open files says so, not that the pipe failed somehow: its
// caller names the limit as the cause.
TEST(PipeTransport, AClientAtItsOpenFileLimitSaysSo) {
  auto instance = make_instance();
  std::unique_ptr<PipeConnection> connection;
  OpenResult result;
  {
    // The open-file limit is set to the lowest free descriptor number, so no new descriptor fits.
    // For example, with descriptors 0 to 5 open, the limit becomes 6. The limit is restored at the
    // end of the scope.
    const ScopedResourceLimit no_more_files(RLIMIT_NOFILE,
                                            static_cast<rlim_t>(lowest_free_descriptor()));
    result = PipeConnection::open(address, 100ms, {}, connection);
  }
  // The open reports too_many_open_files and leaves the connection empty.
  EXPECT_EQ(result.code, system_error::too_many_open_files);
  EXPECT_FALSE(connection);
}

TEST(PipeTransport, ClientWaitsOutABusyPipeAndTheNextFreeInstanceServesAnother) {
  auto instance = make_instance(1, 120);
  auto first = open_while_accepting(*instance);
  ASSERT_TRUE(first);

  // Every instance is in use: the client waits the server's default time-out, then fails.
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<PipeConnection> refused;
  // A 0 ms wait makes the client use the server's default of 120 ms. The lower bound of 115 ms
  // allows 5 ms of slack.
  const OpenResult result =
      while_serving([&] { return PipeConnection::open(address, 0ms, {}, refused); },
                    [&] { instance->connect(); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.code, system_error::sem_timeout);
  EXPECT_TRUE(result.while_waiting);
  EXPECT_GE(waited, 115ms);
  EXPECT_LT(waited, 2s);

  // The first client leaves; its instance is replaced and takes the next client, passing
  // over the one that gave up waiting in the queue.
  first.reset();
  std::vector<std::uint8_t> message;
  EXPECT_EQ(read_next(*instance, message), system_error::broken_pipe);
  // The old instance must be destroyed first: with a limit of 1, a second live instance would give
  // pipe_busy.
  instance.reset();
  instance = make_instance(1, 120);
  auto next = open_while_accepting(*instance);
  ASSERT_TRUE(next);
  size_t count = 0;
  // no_data shows the new connection carries nothing from the client that gave up in the queue.
  EXPECT_EQ(instance->read(message, count), system_error::no_data);
}

TEST(PipeTransport, PeersOfAnotherUserAreRefusedAtBothEnds) {
  PipeOptions foreign;
  foreign.peer_uid = ::geteuid() + 1;
  {
    // The server side refuses the peer: the open fails with access_denied outside the wait, and
    // the instance stays free.
    auto instance = make_instance(1, 250, foreign);
    std::unique_ptr<PipeConnection> connection;
    const OpenResult result =
        while_serving([&] { return PipeConnection::open(address, 1000ms, {}, connection); },
                      [&] { instance->connect(); });
    EXPECT_EQ(result.code, system_error::access_denied);
    EXPECT_FALSE(result.while_waiting);
    EXPECT_EQ(instance->connect(), system_error::pipe_listening);  // still free
  }
  auto instance = make_instance();
  std::unique_ptr<PipeConnection> connection;
  // The client side, given the foreign peer_uid, refuses a server run by the test's own user and
  // opens no connection.
  const OpenResult result =
      while_serving([&] { return PipeConnection::open(address, 1000ms, foreign, connection); },
                    [&] { instance->connect(); });
  EXPECT_EQ(result.code, system_error::access_denied);
  EXPECT_FALSE(connection);
}

TEST(PipeTransport, ReplyLongerThanTheBufferKeepsItsStartAndTheNextCallWorks) {
  auto instance = make_instance();
  auto connection = open_while_accepting(*instance);
  ASSERT_TRUE(connection);
  // exchange makes one call whose reply is answer, read into a buffer of capacity bytes, and
  // stores transact's code in code.
  const auto exchange = [&](std::string_view answer, size_t capacity, int& code) {
    std::vector<std::uint8_t> request;
    return while_serving(
        [&] {
          std::vector<std::uint8_t> reply(capacity);
          size_t got = 0;
          code = connection->transact(bytes_of("x"), reply, got);
          reply.resize(got);
          return reply;
        },
        [&] {
          if (request.empty() && read_next(*instance, request) == 0) {
            size_t written = 0;
            instance->write(bytes_of(answer), written);
          }
        });
  };
  int code = -1;
  // A 10-byte reply into 4 bytes keeps "0123" and gives more_data.
  EXPECT_EQ(text_of(exchange("0123456789", 4, code)), "0123");
  EXPECT_EQ(code, system_error::more_data);
  // The next call gets only "OK", with none of the remaining "456789" mixed in.
  EXPECT_EQ(text_of(exchange("OK", 4, code)), "OK");
  EXPECT_EQ(code, 0);
}

TEST(PipeTransport, AMessageLeftUnfinishedIsDroppedWhileAnIdleClientStays) {
  PipeOptions options;
  options.partial_message_limit = 100ms;
  // Two instances, each taking one raw client. partial_message_limit is 100 ms.
  auto stalled_instance = make_instance(2, 250, options);
  auto idle_instance = make_instance(2, 250, options);
  const UniqueFd stalled = raw_client(*stalled_instance);
  const UniqueFd idle = raw_client(*idle_instance);
  send_bytes(stalled.get(), {5, 0});  // half a header, then nothing

  std::vector<std::uint8_t> message(16);
  size_t count = 0;
  EXPECT_EQ(stalled_instance->read(message, count), system_error::no_data);
  // 150 ms passes the 100 ms limit. The stalled client, which stopped halfway through a header,
  // then gets sem_timeout, while the client that sent nothing still reads no_data.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(stalled_instance->read(message, count), system_error::sem_timeout);
  EXPECT_EQ(idle_instance->read(message, count), system_error::no_data);

  // The idle client may still send a whole message after any pause.
  send_bytes(idle.get(), {2, 0, 0, 0, 'o', 'k'});
  std::vector<std::uint8_t> request;
  EXPECT_EQ(read_next(*idle_instance, request), 0);
  EXPECT_EQ(text_of(request), "ok");
}

TEST(PipeTransport, AServerThatNeverAnswersEndsTheCallAfterItsWait) {
  auto instance = make_instance();
  auto connection = open_while_accepting(*instance);
  ASSERT_TRUE(connection);
  std::vector<std::uint8_t> reply(8);
  size_t count = 0;
  const auto started = std::chrono::steady_clock::now();
  // With an explicit 100 ms wait, the call ends with sem_timeout even though the server never
  // answers.
  EXPECT_EQ(connection->transact(bytes_of("x"), reply, count, 100ms), system_error::sem_timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // A late reply must never pass for the reply of the next call.
  size_t written = 0;
  std::vector<std::uint8_t> request;
  // The timed-out call's request is still there for the server to read.
  ASSERT_EQ(read_next(*instance, request), 0);
  instance->write(bytes_of("late"), written);
  // After the time-out, the late reply is not taken as the answer to "y": the call gives
  // broken_pipe instead.
  EXPECT_EQ(connection->transact(bytes_of("y"), reply, count, 100ms), system_error::broken_pipe);

  PipeOptions options;
  options.reply_allowance = 300ms;
  // reply_wait_for adds the allowance to the timeout: 250 + 300 = 550 ms. A timeout of 0 or below
  // gives the allowance alone, 300 ms.
  EXPECT_EQ(reply_wait_for(0ms, options), 300ms);
  EXPECT_EQ(reply_wait_for(250ms, options), 550ms);
  EXPECT_EQ(reply_wait_for(-1ms, options), 300ms);
}
