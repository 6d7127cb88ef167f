#include "platform/corra/frame.h"

#include <algorithm>
#include <cstring>

namespace qardoa::corra {

void EncodeFrameHeader(std::uint32_t length, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(length);
  out[1] = static_cast<std::uint8_t>(length >> 8);
  out[2] = static_cast<std::uint8_t>(length >> 16);
  out[3] = static_cast<std::uint8_t>(length >> 24);
}

std::uint32_t DecodeFrameHeader(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

Message MakeFrame(const void* payload, std::uint32_t length) {
  Message frame(kFrameHeaderSize + static_cast<std::size_t>(length));
  EncodeFrameHeader(length, frame.data());
  if (length != 0) std::memcpy(frame.data() + kFrameHeaderSize, payload, length);
  return frame;
}

std::size_t FrameReader::pending_bytes() const {
  return in_body_ ? kFrameHeaderSize + body_.size() : header_have_;
}

FrameReader::Status FrameReader::Feed(const std::uint8_t* data, std::size_t size,
                                      std::vector<Message>& out) {
  if (failed_) return Status::kOversize;
  while (size > 0) {
    if (!in_body_) {
      const std::size_t take = std::min(size, kFrameHeaderSize - header_have_);
      std::memcpy(header_ + header_have_, data, take);
      header_have_ += take;
      data += take;
      size -= take;
      if (header_have_ < kFrameHeaderSize) break;
      body_length_ = DecodeFrameHeader(header_);
      header_have_ = 0;
      if (body_length_ > max_frame_) {
        failed_ = true;
        oversize_length_ = body_length_;
        return Status::kOversize;
      }
      in_body_ = true;
      body_.clear();
      body_.reserve(std::min<std::size_t>(body_length_, kInitialReserve));
    }
    const std::size_t take = std::min<std::size_t>(size, body_length_ - body_.size());
    body_.insert(body_.end(), data, data + take);
    data += take;
    size -= take;
    if (body_.size() == body_length_) {
      out.push_back(std::move(body_));
      body_ = Message();
      in_body_ = false;
    }
  }
  return Status::kOk;
}

}  // namespace qardoa::corra
