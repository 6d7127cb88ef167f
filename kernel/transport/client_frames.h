// Message framing on a client link, all integers little-endian:
//
//   0  i16  code
//   2  i32  body length (the header not counted, except where a routine says so)
//   6       body
//
// The request dispatcher's wide form has an 8-byte header: the code as i32, then the
// i32 body length. A received frame is read only through ReadFrameHeader, which refuses
// fewer bytes than the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qardoa::krn {

inline constexpr std::size_t kFrameHeaderSize = 6;
inline constexpr std::size_t kWideFrameHeaderSize = 8;
// At most this many leading bytes of a message go into an activity-log line.
inline constexpr std::size_t kActivityHexLimit = 256;

struct TFrameHeader {
  std::int16_t Code = 0;
  std::int32_t Length = 0;
};

// The header at the start of Frame; none when Frame is shorter than the header.
std::optional<TFrameHeader> ReadFrameHeader(std::span<const std::uint8_t> Frame) noexcept;
// Writes the 6-byte header into Out (at least 6 bytes).
void WriteFrameHeader(std::uint8_t* Out, std::int16_t Code, std::int32_t Length) noexcept;
// Writes the 8-byte header into Out (at least 8 bytes).
void WriteWideFrameHeader(std::uint8_t* Out, std::int32_t Code, std::int32_t Length) noexcept;

// Codes whose bodies carry passwords: received login and password requests, and the
// answers the kernel sends with passwords in them.
bool ReceivedCodeCarriesSecret(std::int16_t Code) noexcept;
bool SentCodeCarriesSecret(std::int16_t Code) noexcept;

// The hex text an activity-log line shows of a message: the header alone when the code
// carries a password, else the first Limit bytes (all of them for Limit 0).
std::string ActivityHex(std::span<const std::uint8_t> Frame, bool Received, std::size_t Limit);

}  // namespace qardoa::krn
