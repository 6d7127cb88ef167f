#include "devcore/bip/frame_format.h"

#include <cstring>
#include <random>

#include "devcore/bip/le_bytes.h"

namespace qardoa::devcore::bip {

void encode_frame_header(const frame_header& h, uint8_t out[frame_header_size]) {
  put_le16(out, h.type);
  put_le16(out + 2, h.number);
  put_le16(out + 4, h.sequence);
  put_le16(out + 6, h.length);
}

frame_header decode_frame_header(const uint8_t in[frame_header_size]) {
  return {get_le16(in), get_le16(in + 2), get_le16(in + 4), get_le16(in + 6)};
}

frame_header frame_counters::next(uint16_t type, uint16_t length) {
  const frame_header h{type, number, sequence, length};
  ++number;
  sequence = static_cast<uint16_t>(sequence + length);
  return h;
}

bool build_frame(cipher_method& cipher, frame_counters& counters, uint16_t type,
                 const uint8_t* payload, std::size_t length, std::vector<uint8_t>& out) {
  if (length > max_payload || (length > 0 && !payload)) return false;
  const std::size_t plain = frame_header_size + length;
  out.resize(cipher.pad(plain));
  encode_frame_header(counters.next(type, static_cast<uint16_t>(length)), out.data());
  if (length) std::memcpy(out.data() + frame_header_size, payload, length);
  fill_random(out.data() + plain, out.size() - plain);
  cipher.encrypt(out.data(), out.size());
  return true;
}

std::string dump_bytes(const uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2 + 1);
  for (std::size_t i = 0; i < length; ++i) {
    if (i == frame_header_size) text += '-';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

void fill_random(uint8_t* data, std::size_t length) {
  thread_local std::minstd_rand engine{std::random_device{}()};
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(engine() >> 8);
}

}  // namespace qardoa::devcore::bip
