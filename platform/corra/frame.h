#pragma once
// One message on the wire: a u32 little-endian payload length, then the payload.
// The payload is opaque: its own headers cannot always delimit it, so the outer
// length is the only boundary the transport trusts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qardoa::corra {

inline constexpr std::size_t kFrameHeaderSize = 4;

using Message = std::vector<std::uint8_t>;

void EncodeFrameHeader(std::uint32_t length, std::uint8_t* out);
std::uint32_t DecodeFrameHeader(const std::uint8_t* in);

// A payload of `length` bytes with its header in front, ready for the socket.
Message MakeFrame(const void* payload, std::uint32_t length);

// Cuts a byte stream into whole payloads. A header announcing more than the cap
// makes the stream unusable: the caller closes the link.
class FrameReader {
 public:
  explicit FrameReader(std::uint32_t max_frame) : max_frame_(max_frame) {}

  enum class Status { kOk, kOversize };

  // Appends every payload completed by these bytes to `out`. After kOversize the
  // reader takes nothing more; oversize_length() tells the announced length.
  Status Feed(const std::uint8_t* data, std::size_t size, std::vector<Message>& out);

  std::uint32_t oversize_length() const { return oversize_length_; }
  // Bytes of an unfinished frame held so far (header included).
  std::size_t pending_bytes() const;

 private:
  // Large payloads grow as their bytes arrive, so a bare header cannot make us
  // reserve the whole cap.
  static constexpr std::size_t kInitialReserve = 1 << 20;

  std::uint32_t max_frame_;
  std::uint8_t header_[kFrameHeaderSize] = {};
  std::size_t header_have_ = 0;
  bool in_body_ = false;
  std::uint32_t body_length_ = 0;
  Message body_;
  bool failed_ = false;
  std::uint32_t oversize_length_ = 0;
};

}  // namespace qardoa::corra
