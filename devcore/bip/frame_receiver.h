#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"

// The receive side of one bip connection: a buffer of up to 2,048 bytes that
// received bytes are appended to, deciphered as far as they are complete, and from whose
// front whole frames are taken in order. Frames must arrive without gaps: each
// carries the expected frame number and sequence.
namespace qardoa::devcore::bip {

class frame_receiver {
 public:
  static constexpr std::size_t capacity = receive_buffer_size;

  enum class result {
    frame,         // a whole frame at the front, numbered as expected
    incomplete,    // more bytes are needed
    bad_number,    // a whole frame with another frame number
    bad_sequence,  // a whole frame with another sequence
    oversized,     // the header announces a frame the buffer can never hold
  };

  // limit: the bytes the buffer holds, at most capacity (a DX client holds
  // fewer than the server); a frame longer than that is oversized.
  explicit frame_receiver(cipher_method& cipher, std::size_t limit = capacity)
      : cipher_(cipher), limit_(limit < capacity ? limit : capacity) {}

  // Where received bytes go, and how many fit.
  uint8_t* space() { return buffer_.data() + held_; }
  std::size_t room() const { return limit_ - held_; }
  // count bytes were written into space(); deciphers what became complete.
  void received(std::size_t count);

  // Looks at the front of the buffer. With result frame, header and payload
  // describe the frame (the payload stays valid until take or received).
  result peek(frame_header& header, const uint8_t*& payload) const;
  // Removes the frame peek found and expects the next one.
  void take();

  // The held bytes from the front of the buffer (plaintext first).
  const uint8_t* front() const { return buffer_.data(); }
  uint16_t expected_number() const { return expected_.number; }
  uint16_t expected_sequence() const { return expected_.sequence; }
  std::size_t held() const { return held_; }
  std::size_t plaintext() const { return plain_; }
  std::size_t limit() const { return limit_; }
  // Back to an empty buffer expecting frame 0 (the cipher is reset by its owner).
  void clear();

 private:
  cipher_method& cipher_;
  std::size_t limit_;
  std::array<uint8_t, capacity> buffer_{};
  std::size_t held_ = 0;
  std::size_t plain_ = 0;
  frame_counters expected_;
};

}  // namespace qardoa::devcore::bip
