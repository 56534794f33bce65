// Sluice: request/response calls over a message pipe. One Sluice works in one of three ways
// at a time: it listens as a server with up to MaxClients instances, served by a 16 ms poll
// that raises Called for every request; it holds one client connection (OpenPipe, PipeCall
// ..., ClosePipe); or it makes single calls (PipeCall while free).
//
// Misuse raises SluiceError; failures of the pipe itself come back from OpenPipe and
// PipeCall as system error numbers. Everything runs on the host's thread; events are raised
// synchronously. The poll never nests: its timer is off while it runs, and a tick that
// arrives during a poll (a handler that runs the event loop) does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipecall/poll_timer.h"
#include "pipecall/sluice_types.h"
#include "platform/pipe_transport/pipe_client.h"
#include "platform/pipe_transport/pipe_options.h"
#include "platform/pipe_transport/pipe_server.h"

namespace ostrel::pipecall {

class Sluice {
 public:
  // A Sluice whose server side is driven by `tmrPoll` (a ManualPollTimer when none is
  // given); `options` say which user may be at the other end and how remote pipes are
  // reached.
  explicit Sluice(std::unique_ptr<PollTimer> tmrPoll = nullptr, platform::PipeOptions options = {});
  // Closes a client connection and the server side, without raising events.
  ~Sluice();
  Sluice(const Sluice&) = delete;
  Sluice& operator=(const Sluice&) = delete;

  // --- properties ---
  // Returns this computer's name, read once when the Sluice was made.
  const std::string& ComputerName() const { return computer_name_; }
  // Returns the most server-side instances (255: unlimited).
  int MaxClients() const { return max_clients_; }
  // Sets MaxClients, 1 to 255.
  void SetMaxClients(int value);
  // Returns the size of a request buffer in bytes.
  std::int32_t MaxRequest() const { return max_request_; }
  // Sets MaxRequest, 1 to 65536.
  void SetMaxRequest(std::int32_t value);
  // Returns the size of the reply buffer in bytes.
  std::int32_t MaxResponse() const { return max_response_; }
  // Sets MaxResponse, 1 to 65536.
  void SetMaxResponse(std::int32_t value);
  // Returns the pipe's name without any prefix.
  const std::string& PipeName() const { return pipe_name_; }
  // Sets PipeName; it may hold neither "\" nor NUL.
  void SetPipeName(std::string_view value);
  // Returns the computer to which client calls go; "." is this computer.
  const std::string& Server() const { return server_; }
  void SetServer(std::string_view value);
  PipeState State() const { return state_; }
  // Returns the time-out in milliseconds: the default wait of the server's instances, and
  // the client's wait for a free instance (0: the server's default).
  std::int32_t Timeout() const { return timeout_; }
  void SetTimeout(std::int32_t value);
  // Returns VersionMajor + VersionMinor / 10000.
  double Version() const { return VersionMajor() + VersionMinor() / 10000.0; }
  std::int32_t VersionMajor() const { return 1; }
  std::int32_t VersionMinor() const { return 1; }

  // --- methods ---
  // Ends the server side (raising Disconnected for every instance with a client), or closes
  // the client connection. Does nothing while free.
  void ClosePipe();
  // Starts the server side on PipeName.
  void Listen();
  // Opens a client connection to PipeName on Server. Returns 0, 121 when no instance became
  // free in time, or the system error number.
  std::int32_t OpenPipe();
  // Returns why the last OpenPipe that returned 121 did not get an instance: 121 when none
  // became free in time, or the system error number of the failure behind it (2: no such
  // pipe, 53: the computer cannot be reached).
  std::int32_t LastWaitError() const { return last_wait_error_; }
  // Returns what the ssh of a connection to another computer has printed on its standard
  // error (the remote shell's lines among them) since the last call, from OpenPipe on; its
  // caller reports it, since it never reaches this program's own standard error.
  std::string TakeShellErrors();
  // Returns true when the client of server-side instance Pipe has gone (closed its end):
  // nobody reads the reply to its request any more.
  bool ClientGone(std::int32_t Pipe) const;
  // Sends `Request` and returns the reply in `Response`, whose size is the most the reply
  // may hold and which is shrunk to the reply. Returns 0 or the system error number (234:
  // the reply was longer; its first bytes are in Response).
  std::int32_t PipeCall(const Bytes& Request, Bytes& Response);

  // --- events, raised synchronously ---
  // A request arrived on instance Pipe; the handler fills Response, which is sent back.
  std::function<void(std::int32_t Pipe, const Bytes& Request, Bytes& Response)> Called;
  // A client connected to instance Pipe.
  std::function<void(std::int32_t Pipe)> Connected;
  // Instance Pipe was disconnected and closed.
  std::function<void(std::int32_t Pipe, DisconnectReason Reason, std::int32_t SystemError)>
      Disconnected;
  // An error inside a poll, where no caller can take it; the poll goes on.
  std::function<void(const SluiceError& error)> PollFailed;

  // Returns the poll timer.
  PollTimer& tmrPoll() { return *timer_; }

 private:
  struct PipeSlot {
    std::unique_ptr<platform::PipeInstance> handle;  // none: a free slot
    bool connected = false;                          // a client has been seen on it
  };

  void CheckFree() const;
  void Poll();
  bool ServeSlot(size_t slot);
  bool StillListening(std::uint64_t generation) const;
  void CreatePipeInstance();
  void ConnectPipe(size_t slot);
  void DisconnectPipe(size_t slot, DisconnectReason reason, std::int32_t system_error);
  void DropUnseenInstance(size_t slot, DisconnectReason reason, std::int32_t system_error);
  void ReleasePipes();
  void Report(const SluiceError& error);
  std::string ClientPipeAddress() const;

  // properties
  std::string computer_name_;
  int max_clients_ = 1;
  std::int32_t max_request_ = 1024;
  std::int32_t max_response_ = 1024;
  std::string pipe_name_;
  std::string server_ = ".";
  PipeState state_ = PipeState::pstFree;
  std::int32_t timeout_ = 0;
  std::int32_t last_wait_error_ = 0;
  std::string shell_errors_;  // what the last OpenPipe's ssh printed, not yet taken

  // private state
  platform::PipeOptions options_;
  std::unique_ptr<PollTimer> timer_;
  std::string listening_name_;  // PipeName, fixed when listening starts
  std::unique_ptr<platform::PipeConnection> client_;
  std::vector<PipeSlot> pipes_;
  std::shared_ptr<const void> listening_pipe_;  // keeps the pipe open while listening
  std::int32_t waiting_count_ = 0;
  bool closing_ = false;
  bool polling_ = false;
  std::uint64_t generation_ = 0;  // counts the starts of listening
  std::vector<std::uint8_t> request_buffer_;
};

}  // namespace ostrel::pipecall
