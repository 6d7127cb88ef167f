#include "devcore/bip/frame_receiver.h"

#include <cstring>

namespace qardoa::devcore::bip {

void frame_receiver::received(std::size_t count) {
  held_ += count < room() ? count : room();
  plain_ = cipher_.decrypt(buffer_.data(), held_);
}

frame_receiver::result frame_receiver::peek(frame_header& header, const uint8_t*& payload) const {
  if (plain_ < frame_header_size) return result::incomplete;
  header = decode_frame_header(buffer_.data());
  const std::size_t length = cipher_.pad(frame_header_size + header.length);
  if (length > limit_) return result::oversized;
  if (length > plain_) return result::incomplete;
  if (header.number != expected_.number) return result::bad_number;
  if (header.sequence != expected_.sequence) return result::bad_sequence;
  payload = buffer_.data() + frame_header_size;
  return result::frame;
}

void frame_receiver::take() {
  if (plain_ < frame_header_size) return;
  const frame_header header = decode_frame_header(buffer_.data());
  const std::size_t length = cipher_.pad(frame_header_size + header.length);
  if (length > plain_) return;
  std::memmove(buffer_.data(), buffer_.data() + length, held_ - length);
  held_ -= length;
  plain_ -= length;
  cipher_.consume(length);
  expected_.next(header.type, header.length);
}

void frame_receiver::clear() {
  held_ = 0;
  plain_ = 0;
  expected_ = {};
}

}  // namespace qardoa::devcore::bip
