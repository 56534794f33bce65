// Small pieces shared by both ends of a pipe: whole-buffer sends and
// receives on stream sockets, the frame header and the hand-over bytes.
//
// On the wire a message is a 4-byte little-endian length followed by that many bytes. When
// the server hands an instance to a client it sends one byte, `handover_accepted`; a peer
// that it refuses gets `handover_refused` and is closed. A relay that cannot reach the pipe
// sends `handover_refused` followed by the 4-byte system error number.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/posix/posix_helpers.h"

namespace ostrel::platform {

inline constexpr std::uint8_t handover_accepted = 0x06;
inline constexpr std::uint8_t handover_refused = 0x15;
inline constexpr size_t frame_header_size = 4;

using Deadline = std::chrono::steady_clock::time_point;

// Returns the 4 header bytes of a message of the given length.
std::array<std::uint8_t, frame_header_size> frame_header(std::uint32_t length);
// Returns the length that a header holds.
std::uint32_t frame_length(std::span<const std::uint8_t, frame_header_size> header);

// Sends every byte, waiting on a non-blocking socket until the deadline. Returns 0, or
// no_data when the peer has gone (the pipe is closing), sem_timeout, or another code.
// `sent` tells how many bytes went out.
int send_all(int fd, std::span<const std::uint8_t> bytes, size_t& sent,
             Deadline deadline = Deadline::max());

// Receives exactly `bytes.size()` bytes, waiting until the deadline. Returns 0,
// broken_pipe when the peer closed first, sem_timeout, or another code.
int receive_exact(int fd, std::span<std::uint8_t> bytes, Deadline deadline = Deadline::max());

// Returns the deadline that lies `milliseconds` ahead; a negative wait never ends.
Deadline deadline_after(std::chrono::milliseconds wait);

// Returns the user id of the process at the other end of a local socket, or -1.
long peer_user_id(int fd);

}  // namespace ostrel::platform
