// The value sets and the error of the pipe-call control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.h"

namespace ostrel::pipecall {

using Bytes = std::vector<std::uint8_t>;

// The value of `Sluice::State`.
enum class PipeState : std::int32_t {
  pstFree = 0,       // neither listening nor connected
  pstListening = 1,  // Listen has started the server side
  pstConnected = 2,  // OpenPipe has opened a client connection
};

// Why a server-side instance was disconnected (the Reason of `Disconnected`).
enum class DisconnectReason : std::int32_t {
  NoReason = 0,
  ConnectFailed = 1,     // putting an instance into the listening state failed
  ClientDisconnect = 2,  // the client closed its end (system error 109)
  ClosePipe = 3,         // the server side was closed by ClosePipe
  RequestTooLong = 4,    // a request did not fit into MaxRequest bytes (system error 234)
  ResponseTooShort = 5,  // fewer bytes of the reply were written than it holds
  ReadError = 6,         // any other failure of a read
  WriteError = 7,        // writing the reply failed
};

// Returns the name of a reason, "NoReason" to "WriteError".
std::string_view disconnect_reason_name(DisconnectReason reason);

// Error numbers that the control raises.
inline constexpr std::int32_t error_invalid_call = 5;
inline constexpr std::int32_t error_invalid_while_connected =
    static_cast<std::int32_t>(0x80048A04u);
inline constexpr std::int32_t error_pipe_system = static_cast<std::int32_t>(0x80048A00u);

// An error raised by the control to the caller of a member: number, source, description.
// A Failure of its own kind, because its callers answer by its number.
class SluiceError : public FailureKind<SluiceError> {
 public:
  SluiceError(std::int32_t number, std::string description, std::int32_t system_error = 0)
      : FailureKind(description),
        number_(number),
        system_error_(system_error),
        description_(std::move(description)) {}
  std::int32_t number() const { return number_; }
  // Returns the system error number behind a pipe error, 0 when there is none.
  std::int32_t system_error() const { return system_error_; }
  // Returns the source of every error of the control, "Sluice".
  std::string_view source() const { return "Sluice"; }
  const std::string& description() const { return description_; }

 private:
  std::int32_t number_;
  std::int32_t system_error_;
  std::string description_;
};

}  // namespace ostrel::pipecall
