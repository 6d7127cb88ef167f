// The confio packets as ravixup.so writes requests and reads replies. Little-endian:
//   0    4  request tag, returned unchanged
//   4    1  code: request 0x20 to 0x28, reply 0x40 to 0x47
//   5    1  reply: 0, or the restart result's low byte
//   6    2  reply: bytes of the fields (CRC not counted)
//   8    n  fields
//   8+n  4  CRC-32/JAMCRC of the bytes before it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qardoa::ravixup {

using bytes = std::vector<uint8_t>;

constexpr uint16_t kConfioPacket = 16358;
constexpr std::size_t kHead = 8;
constexpr std::size_t kCrc = 4;
constexpr uint32_t kPiece = 1024;

enum : uint8_t {
  kOpen = 0x20,
  kNewTemporary = 0x21,
  kInformation = 0x22,
  kDigest = 0x23,
  kRead = 0x24,
  kWrite = 0x25,
  kDelete = 0x26,
  kRename = 0x27,
  kRestart = 0x28,
};
// The configuration folder.
constexpr uint8_t kConfFolder = 0;

// CRC-32/JAMCRC; over a whole packet, trailer included, it is 0.
uint32_t Jamcrc(const uint8_t* Bytes, std::size_t Count);

bytes EncodeRequest(uint32_t Tag, uint8_t Code, const bytes& Fields);

struct TReply {
  uint8_t Code = 0;
  uint8_t Byte5 = 0;
  bytes Fields;
};

// The reply to the request tagged Tag: CRC whole, its fields as long as it says. Empty
// otherwise.
std::optional<TReply> DecodeReply(const uint8_t* Packet, std::size_t Length, uint32_t Tag);

// The reply code of a request.
inline uint8_t ReplyCode(uint8_t Request) {
  return Request == kRestart ? static_cast<uint8_t>(0x46) : static_cast<uint8_t>(Request + 0x20);
}

// The fields of the replies the library reads; empty when they are too short or name
// another handle or offset than asked.
struct TInformation {
  int32_t Status = 0;
  uint32_t Size = 0;
};
std::optional<TInformation> ReadInformation(const bytes& Fields, uint32_t Handle);
std::optional<std::array<uint8_t, 16>> ReadDigest(const bytes& Fields, uint32_t Handle);
// A read reply: the result and, when it is above 0, exactly that many data bytes.
struct TPiece {
  int32_t Result = 0;
  bytes Data;
};
std::optional<TPiece> ReadPiece(const bytes& Fields, uint32_t Handle, uint32_t Offset);
// The result of a write reply.
std::optional<int32_t> ReadWritten(const bytes& Fields, uint32_t Handle, uint32_t Offset);

}  // namespace qardoa::ravixup
