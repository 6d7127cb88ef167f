// The frames kv.so exchanges with a communication-server service over TCP.
//
// Request, library to service: length (u32 LE, the bytes after it), kind (1 byte), channel
// (1 byte), data. Kind 1 is a command (SendExKV: the channel byte and the command bytes),
// kind 2 a flag (SetFlagKV: channel 0 and the flag as i32 LE).
// Answer, service to library: length (u32 LE, always 8), result (i32 LE: 0 taken, above 0
// the service's refusal code), status (i32 LE: the service's extra code; 0xFFFC busy).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qardoa::kv {

inline constexpr std::uint8_t kKindCommand = 1;
inline constexpr std::uint8_t kKindFlag = 2;
// The longest command a service takes.
inline constexpr std::size_t kMaxCommand = 256;
inline constexpr std::size_t kRequestHeader = 6;
inline constexpr std::size_t kAnswerSize = 12;
// The status of a service that took the command but cannot carry it now.
inline constexpr std::int32_t kStatusBusy = 0xFFFC;

struct TKvRequest {
  std::uint8_t Kind = 0;
  std::uint8_t Channel = 0;
  std::vector<std::uint8_t> Data;
};

struct TKvAnswer {
  std::int32_t Result = 0;
  std::int32_t Status = 0;
};

std::vector<std::uint8_t> EncodeKvRequest(std::uint8_t Kind, std::uint8_t Channel,
                                          std::span<const std::uint8_t> Data);
// How many bytes the request at the head of Buffer takes, when they are all there; none
// while more are needed. A request whose length lies outside the frame's limits answers
// 0: the stream cannot be trusted any further.
std::optional<std::size_t> KvRequestSize(std::span<const std::uint8_t> Buffer);
// The request at the head of Buffer, which holds KvRequestSize bytes of it at least; none
// for an unknown kind or a data part the kind does not allow.
std::optional<TKvRequest> DecodeKvRequest(std::span<const std::uint8_t> Buffer);

std::array<std::uint8_t, kAnswerSize> EncodeKvAnswer(const TKvAnswer& Answer);
// The answer in exactly kAnswerSize bytes; none when the length field is not 8 or the
// result is negative (a service refuses with a positive code).
std::optional<TKvAnswer> DecodeKvAnswer(std::span<const std::uint8_t, kAnswerSize> Bytes);

}  // namespace qardoa::kv
