#include "platform/dw/xapi_frames.h"

#include <algorithm>

#include "devcore/bip/le_bytes.h"
#include "platform/dw/dw.h"

namespace qardoa::dw {

using devcore::get_le16;
using devcore::get_le32;
using devcore::put_le16;
using devcore::put_le32;

bytes DeviceRequest(uint16_t Function, uint32_t Argument, std::size_t Size) {
  bytes r(std::max<std::size_t>(Size, 8));
  put_le16(r.data(), kDevices);
  put_le16(r.data() + 2, Function);
  put_le32(r.data() + 4, Argument);
  return r;
}

bytes EncodeXapiRequest(uint32_t Tag, uint32_t Mx, const bytes& Data) {
  bytes p(kXapiHead + Data.size());
  put_le32(p.data(), Tag);
  put_le32(p.data() + 4, Mx);
  put_le32(p.data() + 8, static_cast<uint32_t>(Data.size()));
  std::copy(Data.begin(), Data.end(), p.begin() + kXapiHead);
  return p;
}

std::optional<bytes> DecodeXapiReply(const uint8_t* Packet, std::size_t Length, uint32_t Tag, uint32_t Mx) {
  if (Packet == nullptr || Length < kXapiHead || Length > kXapiMaxPacket) return std::nullopt;
  if (get_le32(Packet) != Tag || get_le32(Packet + 4) != Mx) return std::nullopt;
  const uint32_t n = get_le32(Packet + 8);
  if (n > Length - kXapiHead) return std::nullopt;
  return bytes(Packet + kXapiHead, Packet + kXapiHead + n);
}

bool IsRefusal(const bytes& Data) {
  return Data.size() == 4 && static_cast<int32_t>(get_le32(Data.data())) < 0;
}

std::optional<bytes> ListReplyLayout(const bytes& Data) {
  constexpr std::size_t kHead = 16;
  if (Data.size() < kHead || IsRefusal(Data)) return std::nullopt;
  const auto status = static_cast<int16_t>(get_le16(Data.data()));
  if (status != 0 && status != 1) return std::nullopt;
  const uint32_t n = get_le32(Data.data() + 12);
  if (n > NETNODE_LIST_MAX_ITEMS) return std::nullopt;
  const std::size_t used = kHead + NETNODE_LIST_ITEM_SIZE * n;
  if (Data.size() < used || get_le32(Data.data() + 4) != 12 + NETNODE_LIST_ITEM_SIZE * n) return std::nullopt;
  if ((status == 0) != (n > 0)) return std::nullopt;
  bytes out(NETNODE_LIST_REPLY_SIZE, 0);
  std::copy(Data.begin() + 4, Data.begin() + static_cast<std::ptrdiff_t>(used), out.begin());
  return out;
}

}  // namespace qardoa::dw
