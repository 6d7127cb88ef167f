#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devcore/bip/cipher_key.h"

// The cipher methods of the bip framing. One object is the cipher state of one
// connection; the frame code calls it when a frame is sent, when bytes arrive
// and after a frame has been taken out of the receive buffer.
//
//   id  server position  name           frame alignment
//   0   0                none           1
//   1   1                block (TEA)    8
//   2   2                chained block  8
//   4   3                stream (RC4)   1
//
// The send side (encrypt) and the receive side (decrypt, consume) keep separate
// state, so one thread may send while another receives.
namespace qardoa::devcore::bip {

enum cipher_id : int32_t {
  cipher_none = 0,
  cipher_block = 1,
  cipher_chained_block = 2,
  cipher_stream = 4,
};

// The server's "method" setting: 0 to 3 pick 0, 1, 2, 4; anything else 0.
cipher_id cipher_from_position(int32_t position);
// The client's option: 0, 1, 2 or 4; anything else 0.
cipher_id cipher_from_id(int32_t id);

// The system's own constants, the same on every end.
constexpr uint32_t bip_tea_delta = 0x7F4A7C15u;
constexpr uint8_t bip_chain_start[9] = {0x3A, 0xC5, 0x96, 0x1F, 0xE2, 0x4B, 0x78, 0xD1, 0x0D};

class cipher_method {
 public:
  virtual ~cipher_method() = default;

  virtual cipher_id id() const = 0;
  // Back to the start state: position 0, registers and keystreams keyed again.
  virtual void reset() = 0;
  // The frame length aligned as the method needs.
  virtual std::size_t pad(std::size_t length) const = 0;
  // Enciphers a whole padded frame in place.
  virtual void encrypt(uint8_t* frame, std::size_t length) = 0;
  // The receive buffer holds held bytes: plaintext first, then bytes not yet
  // deciphered. Deciphers every complete unit in place; the plaintext count.
  virtual std::size_t decrypt(uint8_t* buffer, std::size_t held) = 0;
  // A frame of length bytes was taken from the front of the receive buffer.
  virtual void consume(std::size_t length) = 0;
};

std::unique_ptr<cipher_method> create_cipher(cipher_id id, const cipher_key& key);

// The 9-byte register of the chained block method.
class chain_register {
 public:
  chain_register() { reset(); }
  void reset();
  uint8_t next();

 private:
  uint8_t s_[9] = {};
};

}  // namespace qardoa::devcore::bip
