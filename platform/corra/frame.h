#pragma once
// One message on the wire: a u32 little-endian payload length, then the payload.
// The payload is opaque: its own headers cannot always delimit it, so the outer
// length is the only boundary the transport trusts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qardoa::corra {

inline constexpr std::size_t kFrameHeaderSize = 4;

// Sizing a buffer leaves its bytes as they are: a body is sized first and then
// filled by the socket, so zeroing it would be a wasted pass over every message.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using Message = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

void EncodeFrameHeader(std::uint32_t length, std::uint8_t* out);
std::uint32_t DecodeFrameHeader(const std::uint8_t* in);

// A payload of `length` bytes with its header in front, ready for the socket.
Message MakeFrame(const void* payload, std::uint32_t length);

// Cuts a byte stream into whole payloads. The socket reads the rest of a body
// under way straight into its message (BodySpace) and everything after it into
// a scratch area handed to Feed. A header announcing more than the cap makes the
// stream unusable: the caller closes the link.
class BufferPool;

class FrameReader {
 public:
  // Bodies come from `pool` when one is given.
  explicit FrameReader(std::uint32_t max_frame, BufferPool* pool = nullptr) : max_frame_(max_frame), pool_(pool) {}

  enum class Status { kOk, kOversize };

  // Appends every payload completed by these bytes to `out`. After kOversize the
  // reader takes nothing more; oversize_length() tells the announced length.
  Status Feed(const std::uint8_t* data, std::size_t size, std::vector<Message>& out);

  // Where the rest of the body under way goes; empty between frames.
  std::span<std::uint8_t> BodySpace();
  // `size` bytes were written into BodySpace(); the body, once whole, goes to `out`.
  void BodyFilled(std::size_t size, std::vector<Message>& out);

  // Payload length of the frame under way, or of the last one between frames.
  std::uint32_t recent_length() const { return body_length_; }
  std::uint32_t oversize_length() const { return oversize_length_; }
  // Bytes of an unfinished frame held so far (header included).
  std::size_t pending_bytes() const;

 private:
  // Large payloads grow as their bytes arrive, so a bare header cannot make us
  // take the whole cap.
  static constexpr std::size_t kInitialReserve = 1 << 20;

  void GrowBody(std::size_t needed);
  void CompleteIfWhole(std::vector<Message>& out);

  std::uint32_t max_frame_;
  BufferPool* pool_;
  std::uint8_t header_[kFrameHeaderSize] = {};
  std::size_t header_have_ = 0;
  bool in_body_ = false;
  std::uint32_t body_length_ = 0;
  Message body_;  // sized ahead of the bytes: body_filled_ of them are real
  std::size_t body_filled_ = 0;
  bool failed_ = false;
  std::uint32_t oversize_length_ = 0;
};

}  // namespace qardoa::corra
