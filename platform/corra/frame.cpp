#include "platform/corra/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/corra/buffer_pool.h"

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

std::size_t FrameReader::pending_bytes() const { return in_body_ ? kFrameHeaderSize + body_filled_ : header_have_; }

void FrameReader::GrowBody(std::size_t needed) {
  if (body_.size() >= needed) return;
  if (body_.empty() && pool_ != nullptr) {
    body_ = pool_->Take(std::min<std::size_t>(body_length_, needed));
    return;
  }
  body_.resize(std::min<std::size_t>(body_length_, std::max(needed, 2 * body_.size())));
}

void FrameReader::CompleteIfWhole(std::vector<Message>& out) {
  if (body_filled_ != body_length_) return;
  body_.resize(body_filled_);
  out.push_back(std::move(body_));
  body_ = Message();
  body_filled_ = 0;
  in_body_ = false;
}

std::span<std::uint8_t> FrameReader::BodySpace() {
  if (!in_body_ || failed_) return {};
  GrowBody(std::min<std::size_t>(body_length_, body_filled_ + kInitialReserve));
  return {body_.data() + body_filled_, body_.size() - body_filled_};
}

void FrameReader::BodyFilled(std::size_t size, std::vector<Message>& out) {
  if (size == 0) return;
  body_filled_ += size;
  CompleteIfWhole(out);
}

FrameReader::Status FrameReader::Feed(const std::uint8_t* data, std::size_t size, std::vector<Message>& out) {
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
      body_ = Message();
      body_filled_ = 0;
      GrowBody(std::min<std::size_t>(body_length_, kInitialReserve));
    }
    const std::size_t take = std::min<std::size_t>(size, body_length_ - body_filled_);
    GrowBody(body_filled_ + take);
    if (take != 0) std::memcpy(body_.data() + body_filled_, data, take);
    body_filled_ += take;
    data += take;
    size -= take;
    CompleteIfWhole(out);
  }
  return Status::kOk;
}

}  // namespace qardoa::corra
