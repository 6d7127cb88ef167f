#include "devcore/bip/cipher_method.h"

#include <algorithm>
#include <optional>

#include "devcore/bip/rc4.h"
#include "devcore/bip/tea.h"

namespace qardoa::devcore::bip {
namespace {

constexpr std::size_t kBlock = tea_block_size;

std::size_t align_up(std::size_t length, std::size_t unit) {
  return (length + unit - 1) / unit * unit;
}

class no_cipher final : public cipher_method {
 public:
  cipher_id id() const override { return cipher_none; }
  void reset() override {}
  std::size_t pad(std::size_t length) const override { return length; }
  void encrypt(uint8_t*, std::size_t) override {}
  std::size_t decrypt(uint8_t*, std::size_t held) override { return held; }
  void consume(std::size_t) override {}
};

// Methods 1 and 2: whole 8-byte blocks; position counts the plaintext bytes at
// the front of the receive buffer.
class block_cipher final : public cipher_method {
 public:
  block_cipher(const cipher_key& key, bool chained)
      : tea_(block_key(key), bip_tea_delta), chained_(chained) {}

  cipher_id id() const override { return chained_ ? cipher_chained_block : cipher_block; }

  void reset() override {
    position_ = 0;
    send_chain_.reset();
    receive_chain_.reset();
  }

  std::size_t pad(std::size_t length) const override { return align_up(length, kBlock); }

  void encrypt(uint8_t* frame, std::size_t length) override {
    for (std::size_t at = 0; at + kBlock <= length; at += kBlock) {
      if (chained_)
        for (std::size_t i = 0; i < kBlock; ++i) frame[at + i] ^= send_chain_.next();
      tea_.encrypt_block(frame + at);
    }
  }

  std::size_t decrypt(uint8_t* buffer, std::size_t held) override {
    while (position_ + kBlock <= held) {
      uint8_t* block = buffer + position_;
      tea_.decrypt_block(block);
      if (chained_)
        for (std::size_t i = 0; i < kBlock; ++i) block[i] ^= receive_chain_.next();
      position_ += kBlock;
    }
    return position_;
  }

  void consume(std::size_t length) override { position_ -= std::min(length, position_); }

 private:
  tea tea_;
  bool chained_;
  std::size_t position_ = 0;
  chain_register send_chain_;
  chain_register receive_chain_;
};

// Method 4: RC4 with one keystream per direction.
class stream_cipher final : public cipher_method {
 public:
  explicit stream_cipher(const cipher_key& key) : key_(key) { reset(); }

  cipher_id id() const override { return cipher_stream; }

  void reset() override {
    send_.emplace(key_.data(), key_.size());
    receive_.emplace(key_.data(), key_.size());
    position_ = 0;
  }

  std::size_t pad(std::size_t length) const override { return length; }

  void encrypt(uint8_t* frame, std::size_t length) override { send_->apply(frame, length); }

  std::size_t decrypt(uint8_t* buffer, std::size_t held) override {
    if (held > position_) receive_->apply(buffer + position_, held - position_);
    position_ = std::max(position_, held);
    return position_;
  }

  void consume(std::size_t length) override { position_ -= std::min(length, position_); }

 private:
  cipher_key key_;
  std::optional<rc4> send_;
  std::optional<rc4> receive_;
  std::size_t position_ = 0;
};

}  // namespace

cipher_id cipher_from_position(int32_t position) {
  switch (position) {
    case 1: return cipher_block;
    case 2: return cipher_chained_block;
    case 3: return cipher_stream;
    default: return cipher_none;
  }
}

cipher_id cipher_from_id(int32_t id) {
  switch (id) {
    case cipher_block: return cipher_block;
    case cipher_chained_block: return cipher_chained_block;
    case cipher_stream: return cipher_stream;
    default: return cipher_none;
  }
}

std::unique_ptr<cipher_method> create_cipher(cipher_id id, const cipher_key& key) {
  switch (id) {
    case cipher_block: return std::make_unique<block_cipher>(key, false);
    case cipher_chained_block: return std::make_unique<block_cipher>(key, true);
    case cipher_stream: return std::make_unique<stream_cipher>(key);
    default: return std::make_unique<no_cipher>();
  }
}

void chain_register::reset() { std::copy(std::begin(bip_chain_start), std::end(bip_chain_start), s_); }

uint8_t chain_register::next() {
  const uint8_t g = static_cast<uint8_t>(((s_[7] << 1) & 0xFF) | (s_[8] >> 7)) ^ s_[3];
  for (int i = 8; i > 0; --i) s_[i] = s_[i - 1];
  s_[0] = g;
  return g;
}

}  // namespace qardoa::devcore::bip
