// The receive side of a device runtime's TCP (bip) connection, deciphering as the server
// does. Input: one byte picking the cipher method (server position 0-3) and the size of
// the reads, 16 key bytes, then the enciphered stream.
// Invariants: frames come out numbered in order and within the buffer; the payloads
// taken, sent again through a fresh cipher of the same key, are received unchanged.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"
#include "fuzz/fuzz_support.h"

namespace bip = qardoa::devcore::bip;
using qardoa::fuzz::Check;

namespace {

struct TPacket {
  std::uint16_t Type;
  std::vector<std::uint8_t> Payload;
  bool operator==(const TPacket&) const = default;
};

// Feeds Stream in reads of Chunk bytes and takes frames as the server does, up to the
// first frame that would close the connection.
std::vector<TPacket> Receive(bip::cipher_method& Cipher, const std::uint8_t* Stream, std::size_t Length,
                             std::size_t Chunk) {
  bip::frame_receiver rx(Cipher);
  std::vector<TPacket> packets;
  std::size_t fed = 0;
  for (;;) {
    bip::frame_header h;
    const std::uint8_t* payload = nullptr;
    const auto result = rx.peek(h, payload);
    if (result == bip::frame_receiver::result::frame) {
      Check(payload + h.length <= rx.space(), "a frame beyond the bytes held");
      Check(rx.plaintext() <= rx.held() && rx.held() <= bip::frame_receiver::capacity,
            "buffer counts out of range");
      packets.push_back({h.type, std::vector<std::uint8_t>(payload, payload + h.length)});
      rx.take();
      continue;
    }
    if (result != bip::frame_receiver::result::incomplete) break;
    if (fed == Length || rx.room() == 0) break;
    const std::size_t n = std::min<std::size_t>({Chunk, Length - fed, rx.room()});
    std::memcpy(rx.space(), Stream + fed, n);
    rx.received(n);
    fed += n;
  }
  return packets;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1 + bip::cipher_key_size) return 0;
  const bip::cipher_id id = bip::cipher_from_position(Data[0] & 3);
  const std::size_t chunk = (Data[0] >> 2) * 37 + 1;
  bip::cipher_key key;
  std::memcpy(key.data(), Data + 1, key.size());
  const std::uint8_t* stream = Data + 1 + key.size();
  const std::size_t length = Size - 1 - key.size();

  auto cipher = bip::create_cipher(id, key);
  const std::vector<TPacket> packets = Receive(*cipher, stream, length, chunk);

  auto sender = bip::create_cipher(id, key);
  bip::frame_counters counters;
  std::vector<std::uint8_t> resent;
  for (const TPacket& p : packets) {
    std::vector<std::uint8_t> frame;
    Check(bip::build_frame(*sender, counters, p.Type, p.Payload.data(), p.Payload.size(), frame),
          "a received payload cannot be sent");
    resent.insert(resent.end(), frame.begin(), frame.end());
  }
  auto receiver = bip::create_cipher(id, key);
  Check(Receive(*receiver, resent.data(), resent.size(), chunk) == packets,
        "payloads sent again are not received unchanged");
  return 0;
}
