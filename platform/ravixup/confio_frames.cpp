#include "platform/ravixup/confio_frames.h"

#include <algorithm>

#include "devcore/bip/le_bytes.h"

namespace qardoa::ravixup {

using devcore::get_le16;
using devcore::get_le32;
using devcore::put_le32;

uint32_t Jamcrc(const uint8_t* Bytes, std::size_t Count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < Count; ++i) {
    crc ^= Bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

bytes EncodeRequest(uint32_t Tag, uint8_t Code, const bytes& Fields) {
  bytes p(kHead + Fields.size() + kCrc, 0);
  put_le32(p.data(), Tag);
  p[4] = Code;
  std::copy(Fields.begin(), Fields.end(), p.begin() + kHead);
  put_le32(p.data() + kHead + Fields.size(), Jamcrc(p.data(), kHead + Fields.size()));
  return p;
}

std::optional<TReply> DecodeReply(const uint8_t* Packet, std::size_t Length, uint32_t Tag) {
  if (Packet == nullptr || Length < kHead + kCrc) return std::nullopt;
  if (Jamcrc(Packet, Length) != 0 || get_le32(Packet) != Tag) return std::nullopt;
  const std::size_t n = get_le16(Packet + 6);
  if (n != Length - kHead - kCrc) return std::nullopt;
  TReply r;
  r.Code = Packet[4];
  r.Byte5 = Packet[5];
  r.Fields.assign(Packet + kHead, Packet + kHead + n);
  return r;
}

namespace {

int32_t I32(const bytes& B, std::size_t At) { return static_cast<int32_t>(get_le32(B.data() + At)); }

}  // namespace

std::optional<TInformation> ReadInformation(const bytes& Fields, uint32_t Handle) {
  if (Fields.size() < 12 || get_le32(Fields.data()) != Handle) return std::nullopt;
  return TInformation{I32(Fields, 4), get_le32(Fields.data() + 8)};
}

std::optional<std::array<uint8_t, 16>> ReadDigest(const bytes& Fields, uint32_t Handle) {
  if (Fields.size() < 20 || get_le32(Fields.data()) != Handle) return std::nullopt;
  std::array<uint8_t, 16> d{};
  std::copy(Fields.begin() + 4, Fields.begin() + 20, d.begin());
  return d;
}

std::optional<TPiece> ReadPiece(const bytes& Fields, uint32_t Handle, uint32_t Offset) {
  if (Fields.size() < 12 || get_le32(Fields.data()) != Handle || get_le32(Fields.data() + 4) != Offset)
    return std::nullopt;
  TPiece p;
  p.Result = I32(Fields, 8);
  const std::size_t carried = Fields.size() - 12;
  if (p.Result > static_cast<int32_t>(kPiece)) return std::nullopt;
  if (p.Result > 0) {
    if (carried != static_cast<std::size_t>(p.Result)) return std::nullopt;
    p.Data.assign(Fields.begin() + 12, Fields.end());
  } else if (carried != 0) {
    return std::nullopt;
  }
  return p;
}

std::optional<int32_t> ReadWritten(const bytes& Fields, uint32_t Handle, uint32_t Offset) {
  if (Fields.size() < 12 || get_le32(Fields.data()) != Handle || get_le32(Fields.data() + 4) != Offset)
    return std::nullopt;
  return I32(Fields, 8);
}

}  // namespace qardoa::ravixup
