/*
 * Runs a named pipe either as a client or as a server with a row of instance slots. As a client,
 * OpenPipe keeps one connection in client_ and PipeCall sends a request over it, or makes a
 * one-shot call to the address when free. Listen creates the first instance and turns the timer
 * on; every tick, Poll sweeps the slots through ServeSlot, which reads a request, hands it to
 * Called and writes the response. CreatePipeInstance puts a new waiting instance in a free slot
 * when a client is first seen or a waiting instance fails, counted by waiting_count_. generation_
 * changes on each Listen and each ClosePipe from listening, so code that runs after a handler can
 * tell whether its listening ended.
 */
#include "pipecall/sluice.h"

#include <algorithm>
#include <charconv>

#include "platform/pipe_transport/pipe_names.h"
#include "platform/pipe_transport/system_errors.h"

namespace ostrel::pipecall {

namespace {

namespace error = platform::system_error;

// The control's own texts.
constexpr std::string_view text_only_while_free = "Can only be changed while State = pstFree";
constexpr std::string_view text_max_clients = "MaxClients must be from 1 to 255 (unlimited)";
constexpr std::string_view text_max_request = "MaxRequest must be from 1 to 65536";
constexpr std::string_view text_max_response = "MaxResponse must be from 1 to 65536";
constexpr std::string_view text_pipe_name = "Cannot contain \"\\\" or NUL characters";
constexpr std::string_view text_open_only_while_free =
    "Pipe can only be opened while State = pstFree";
constexpr std::string_view text_no_calls_while_listening = "Cannot make calls while listening";
constexpr std::string_view text_pipe_name_required =
    "PipeName is required (cannot be empty) to make calls while State = pstFree";
constexpr std::string_view text_invalid_while_connected = "Invalid call while connected";

constexpr auto poll_interval = std::chrono::milliseconds(16);
// At this value CreatePipeInstance adds slots without a cap.
constexpr int unlimited_clients = 255;
constexpr std::int32_t largest_buffer = 65536;
// Listening turns these time-outs into the default wait of the instances.
constexpr std::int32_t listening_default_timeout = 250;
// The computer's name is asked for into a buffer of this many characters.
constexpr size_t computer_name_buffer = 32;

// Builds the error_invalid_call error that the setters and calls throw.
SluiceError invalid(std::string_view text) {
  return SluiceError(error_invalid_call, std::string(text));
}

std::string number_text(long long value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

// Looks the name up by the reason's numeric value; a value past the eight names gives an empty
// view.
std::string_view disconnect_reason_name(DisconnectReason reason) {
  static constexpr std::string_view names[] = {"NoReason",  "ConnectFailed",  "ClientDisconnect",
                                               "ClosePipe", "RequestTooLong", "ResponseTooShort",
                                               "ReadError", "WriteError"};
  const auto index = static_cast<size_t>(reason);
  return index < std::size(names) ? names[index] : std::string_view();
}

// A null timer is replaced by a ManualPollTimer; the tick captures this, so the Sluice owns the
// timer that calls it.
Sluice::Sluice(std::unique_ptr<PollTimer> tmrPoll, platform::PipeOptions options)
    : options_(std::move(options)), timer_(std::move(tmrPoll)) {
  if (!timer_) timer_ = std::make_unique<ManualPollTimer>();
  timer_->set_enabled(false);
  timer_->set_interval(poll_interval);
  timer_->set_tick([this] { Poll(); });
  // Slot 0 exists from the start, so the first instance takes it without growing the row.
  pipes_.resize(1);
  const std::string name = platform::local_computer_name();
  // A name of 32 characters or more is not stored.
  if (name.size() < computer_name_buffer) computer_name_ = name;
}

Sluice::~Sluice() {
  // The host may be half gone by now: end quietly.
  Called = nullptr;
  Connected = nullptr;
  Disconnected = nullptr;
  PollFailed = nullptr;
  client_.reset();
  // The handlers are cleared above, so ending the listening here reaches neither Disconnected nor
  // PollFailed.
  ReleasePipes();
}

// --- setters ---

void Sluice::CheckFree() const {
  // Each setter checks the state first, so while busy this error wins over a range error.
  if (state_ != PipeState::pstFree) throw invalid(text_only_while_free);
}

void Sluice::SetMaxClients(int value) {
  CheckFree();
  if (value < 1 || value > unlimited_clients) throw invalid(text_max_clients);
  max_clients_ = value;
}

void Sluice::SetMaxRequest(std::int32_t value) {
  CheckFree();
  if (value < 1 || value > largest_buffer) throw invalid(text_max_request);
  max_request_ = value;
}

void Sluice::SetMaxResponse(std::int32_t value) {
  CheckFree();
  if (value < 1 || value > largest_buffer) throw invalid(text_max_response);
  max_response_ = value;
}

void Sluice::SetPipeName(std::string_view value) {
  CheckFree();
  // A backslash would add a separator to the address that ClientPipeAddress joins.
  if (value.find('\\') != std::string_view::npos || value.find('\0') != std::string_view::npos) {
    throw invalid(text_pipe_name);
  }
  pipe_name_ = value;
}

void Sluice::SetServer(std::string_view value) {
  CheckFree();
  server_ = value;
}

void Sluice::SetTimeout(std::int32_t value) {
  CheckFree();
  // No range is checked here; Listen later turns 0, 1 and -1 into 250.
  timeout_ = value;
}

// --- methods ---

void Sluice::ClosePipe() {
  // A client connection just ends: no handler runs and the generation stays the same.
  if (state_ == PipeState::pstConnected) {
    client_.reset();
    state_ = PipeState::pstFree;
    return;
  }
  if (state_ != PipeState::pstListening) return;
  closing_ = true;
  const size_t last = pipes_.size() - 1;
  // closing_ stops DisconnectPipe from making replacements, so the bound holds; the size test also
  // ends the loop if a Disconnected handler shrinks the row.
  for (size_t slot = 0; slot <= last && slot < pipes_.size(); ++slot) {
    DisconnectPipe(slot, DisconnectReason::ClosePipe, 0);
  }
  closing_ = false;
  timer_->set_enabled(false);
  // The row goes back to the single empty slot of a new Sluice, and the new generation tells a
  // ServeSlot still running that its listening ended.
  pipes_.clear();
  pipes_.resize(1);
  listening_pipe_.reset();
  waiting_count_ = 0;
  state_ = PipeState::pstFree;
  ++generation_;
}

void Sluice::Listen() {
  if (state_ != PipeState::pstFree) {
    throw SluiceError(error_invalid_while_connected, std::string(text_invalid_while_connected));
  }
  // timeout_ itself changes, so it stays 250 after ClosePipe.
  if (timeout_ == 0 || timeout_ == 1 || timeout_ == -1) timeout_ = listening_default_timeout;
  listening_name_ = pipe_name_;
  // One buffer of MaxRequest bytes serves every slot.
  request_buffer_.assign(static_cast<size_t>(std::max(max_request_, std::int32_t{0})), 0);
  // If this throws, the state stays pstFree and the timer stays off.
  CreatePipeInstance();
  ++generation_;
  state_ = PipeState::pstListening;
  timer_->set_enabled(true);
}

// Example: server "host1" and name "calc" give \\host1\pipe\calc.
std::string Sluice::ClientPipeAddress() const { return "\\\\" + server_ + "\\pipe\\" + pipe_name_; }

std::int32_t Sluice::OpenPipe() {
  if (state_ != PipeState::pstFree) throw invalid(text_open_only_while_free);
  const auto opened = platform::PipeConnection::open(
      ClientPipeAddress(), std::chrono::milliseconds(timeout_), options_, client_);
  last_wait_error_ = opened.while_waiting ? opened.code : 0;
  shell_errors_ = opened.shell_errors;
  // Any failure during the wait is reported as sem_timeout, whatever its code; its code is kept in
  // last_wait_error_.
  if (opened.while_waiting) return error::sem_timeout;
  if (opened.code != error::success) return opened.code;
  state_ = PipeState::pstConnected;
  return 0;
}

// Hands over the shell errors gathered on opening, followed by those of the connection, and leaves
// shell_errors_ empty.
std::string Sluice::TakeShellErrors() {
  std::string text;
  text.swap(shell_errors_);
  if (client_) text += client_->take_shell_errors();
  return text;
}

std::int32_t Sluice::PipeCall(const Bytes& Request, Bytes& Response) {
  if (state_ == PipeState::pstListening) throw invalid(text_no_calls_while_listening);
  if (state_ == PipeState::pstFree && pipe_name_.empty()) throw invalid(text_pipe_name_required);
  size_t count = 0;
  const int code = state_ == PipeState::pstConnected
                       ? client_->transact(Request, Response, count,
                                           platform::reply_wait_for(
                                               std::chrono::milliseconds(timeout_), options_))
                       : platform::call_named_pipe(ClientPipeAddress(), Request, Response, count,
                                                   std::chrono::milliseconds(timeout_), options_);
  if (code != error::success) return code;
  // The response is cut to the bytes received but never grown.
  if (count < Response.size()) Response.resize(count);
  return 0;
}

// --- server side ---

bool Sluice::ClientGone(std::int32_t Pipe) const {
  // A number out of range or an empty slot counts as gone.
  if (Pipe < 0 || static_cast<size_t>(Pipe) >= pipes_.size() || !pipes_[Pipe].handle) return true;
  return pipes_[Pipe].handle->client_gone();
}

void Sluice::Report(const SluiceError& failure) {
  if (PollFailed) PollFailed(failure);
}

// Takes the first empty slot, or adds one unless the row already holds MaxClients slots; example:
// with MaxClients 2 and both slots busy it returns, with no instance made and none counted.
void Sluice::CreatePipeInstance() {
  size_t slot = 0;
  while (slot < pipes_.size() && pipes_[slot].handle) ++slot;
  if (slot == pipes_.size()) {
    if (max_clients_ != unlimited_clients &&
        pipes_.size() + 1 > static_cast<size_t>(max_clients_)) {
      return;
    }
    pipes_.emplace_back();
  }
  platform::InstanceSettings settings;
  settings.max_instances = max_clients_;
  settings.default_timeout_ms = timeout_;
  settings.options = options_;
  std::unique_ptr<platform::PipeInstance> instance;
  const int code = platform::PipeInstance::create(listening_name_, settings, instance);
  // The slot stays empty when creation fails.
  if (code != error::success) {
    throw SluiceError(error_pipe_system,
                      "Pipe #" + number_text(static_cast<long long>(slot)) + ", System error " +
                          number_text(code),
                      code);
  }
  // While listening the pipe stays open even between instances, so that a failed instance
  // never drops the clients queued behind it.
  if (!listening_pipe_) listening_pipe_ = instance->pipe_token();
  pipes_[slot].handle = std::move(instance);
  ConnectPipe(slot);
  // A failed connect empties the slot and throws out of DisconnectPipe, so the count is not
  // raised.
  ++waiting_count_;
}

void Sluice::ConnectPipe(size_t slot) {
  const int code = pipes_[slot].handle->connect();
  // These three codes leave the instance in place; any other ends it.
  if (code == error::success || code == error::pipe_connected || code == error::pipe_listening) {
    return;
  }
  DisconnectPipe(slot, DisconnectReason::ConnectFailed, code);
}

void Sluice::DisconnectPipe(size_t slot, DisconnectReason reason, std::int32_t system_error) {
  PipeSlot& pipe = pipes_[slot];
  if (!pipe.handle) return;
  // An instance without a client is just closed: no handler is told and no replacement is made
  // here.
  if (!pipe.connected) {
    pipe.handle.reset();
    if (system_error != 0) {
      throw SluiceError(error_pipe_system, "System error " + number_text(system_error));
    }
    return;
  }
  // A failure to disconnect replaces the code passed in.
  if (const int code = pipe.handle->disconnect()) system_error = code;
  pipe.connected = false;
  pipe.handle.reset();
  // Example: with one client connected and one instance waiting, waiting_count_ is 1 and none is
  // made.
  if (waiting_count_ == 0 && !closing_) {
    // A free instance waits for the next client.
    try {
      CreatePipeInstance();
    } catch (const SluiceError& failure) {
      Report(failure);
    }
  }
  // The handler runs after the slot is emptied and any replacement made.
  if (Disconnected) Disconnected(static_cast<std::int32_t>(slot), reason, system_error);
}

// An instance on which no client was seen ends with an error: the instance is closed, it no
// longer counts as waiting, and when none waits any more a new one takes its place, so that
// the pipe keeps answering.
void Sluice::DropUnseenInstance(size_t slot, DisconnectReason reason, std::int32_t system_error) {
  try {
    DisconnectPipe(slot, reason, system_error);
  } catch (const SluiceError& failure) {
    Report(failure);
  }
  // Example: a count of 1 falls to 0 and a replacement is made; a count that falls below 0 is set
  // back to 0 first.
  if (--waiting_count_ > 0) return;
  waiting_count_ = 0;
  try {
    CreatePipeInstance();
  } catch (const SluiceError& failure) {
    Report(failure);
  }
}

void Sluice::ReleasePipes() { ClosePipe(); }

// A handler that called ClosePipe changes the generation, even if it then listens again.
bool Sluice::StillListening(std::uint64_t generation) const {
  return state_ == PipeState::pstListening && generation_ == generation;
}

void Sluice::Poll() {
  // polling_ stops a nested sweep while a handler runs.
  if (polling_ || state_ != PipeState::pstListening) return;
  polling_ = true;
  // No tick fires during the handlers; the timer comes back on only when the sweep ends without a
  // handler ending the listening.
  timer_->set_enabled(false);
  // The size is read again after every slot: an instance made meanwhile is swept too.
  for (size_t slot = 0; slot < pipes_.size(); ++slot) {
    if (!pipes_[slot].handle) continue;
    if (!ServeSlot(slot)) {
      // A handler closed the pipe (and perhaps listens anew): leave the timer as it is.
      polling_ = false;
      return;
    }
  }
  polling_ = false;
  timer_->set_enabled(true);
}

// Serves one instance; returns false when a handler ended this listening.
bool Sluice::ServeSlot(size_t slot) {
  // Taken before any handler runs, so each return compares with the listening this call began in.
  const std::uint64_t generation = generation_;
  // The first sign of a client: it no longer waits, a new instance waits in its place.
  const auto first_client = [&] {
    pipes_[slot].connected = true;
    // The slot stops counting as waiting, and a failure to make its successor goes to PollFailed
    // rather than ending the sweep.
    --waiting_count_;
    try {
      CreatePipeInstance();
    } catch (const SluiceError& failure) {
      Report(failure);
    }
    if (Connected) Connected(static_cast<std::int32_t>(slot));
    return StillListening(generation);
  };

  size_t count = 0;
  const int code = pipes_[slot].handle->read(request_buffer_, count);
  // No client yet: nothing to do.
  if (code == error::pipe_listening) return true;
  if (code == error::no_data) {
    if (pipes_[slot].connected) return true;
    // With no data on an unconnected instance, connect is asked again; any of the three accepted
    // codes counts as the first sign of a client.
    const int connect_code = pipes_[slot].handle->connect();
    if (connect_code != error::success && connect_code != error::pipe_connected &&
        connect_code != error::pipe_listening) {
      DropUnseenInstance(slot, DisconnectReason::ConnectFailed, connect_code);
      return StillListening(generation);
    }
    return first_client();
  }
  if (code != error::success) {
    // Example: broken_pipe gives ClientDisconnect, more_data gives RequestTooLong, any other code
    // gives ReadError.
    const auto reason = code == error::broken_pipe ? DisconnectReason::ClientDisconnect
                        : code == error::more_data ? DisconnectReason::RequestTooLong
                                                   : DisconnectReason::ReadError;
    // A client seen before is disconnected and reported; an instance that never saw one is dropped
    // and replaced.
    if (pipes_[slot].connected) {
      DisconnectPipe(slot, reason, code);
    } else {
      DropUnseenInstance(slot, reason, code);
    }
    return StillListening(generation);
  }

  // Data on an unconnected instance is its first sign of a client.
  if (!pipes_[slot].connected && !first_client()) return false;
  // Only the count bytes read are copied, so the handler sees the request at its exact size.
  const Bytes request(request_buffer_.begin(), request_buffer_.begin() + count);
  Bytes response;
  if (Called) {
    try {
      Called(static_cast<std::int32_t>(slot), request, response);
    } catch (const std::exception& failure) {
      // A throwing handler goes to PollFailed, and whatever response it left is still written.
      Report(SluiceError(error_pipe_system, failure.what()));
    }
    // pipes_ may have been cleared, so the slot is not touched again.
    if (!StillListening(generation)) return false;
  }
  size_t written = 0;
  // Without a Called handler an empty response is written.
  const int write_code = pipes_[slot].handle->write(response, written);
  if (write_code != error::success) {
    DisconnectPipe(slot, DisconnectReason::WriteError, write_code);
  } else {
    pipes_[slot].handle->flush();
    // A short write ends the connection with ResponseTooShort; a full one keeps it for the next
    // request.
    if (written < response.size()) DisconnectPipe(slot, DisconnectReason::ResponseTooShort, 0);
  }
  // A Disconnected handler may have ended the listening too.
  return StillListening(generation);
}

}  // namespace ostrel::pipecall
