// Records that carry Corra messages through the kernel: the message as received or to be
// sent, the queue entry of a request-handler thread, and small request bodies. The first
// six bytes of TCorraNetMessage are the message header as it travels: the request code
// and the number of data bytes that follow. All packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/types/link_info.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

inline constexpr std::size_t kCorraMsgBufferSize = 64001;

#pragma pack(push, 1)

// One message with the link it came on or goes to.
struct TCorraNetMessage {
  std::int16_t kod;  // request code
  std::int32_t len;  // data bytes used, the header not counted
  std::uint8_t buffer[kCorraMsgBufferSize];
  std::uint64_t link;  // client link
  void* pbuf;  // data kept outside the record

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TCorraNetMessage) == 64023);
static_assert(offsetof(TCorraNetMessage, buffer) == 6);
static_assert(offsetof(TCorraNetMessage, link) == 64007);
static_assert(offsetof(TCorraNetMessage, pbuf) == 64015);

// The same message with a 32-bit code and no link.
struct TCorraNetMessageIntCode {
  std::int32_t kod;
  std::int32_t len;
  std::uint8_t buffer[kCorraMsgBufferSize];

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TCorraNetMessageIntCode) == 64009);
static_assert(offsetof(TCorraNetMessageIntCode, buffer) == 8);

// A short message of at most 256 data bytes.
struct TCorraNetMessage2s {
  std::int16_t kod;
  std::int32_t len;
  std::uint8_t buffer[256];
  std::uint64_t link;

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TCorraNetMessage2s) == 270);
static_assert(offsetof(TCorraNetMessage2s, link) == 262);

// A message whose data stay outside the record.
struct TCorraNetMessage3 {
  std::int16_t kod = 0;
  std::int32_t len = 0;
  void* buffer = nullptr;
  std::uint64_t link = 0;
};
static_assert(sizeof(TCorraNetMessage3) == 22);
static_assert(offsetof(TCorraNetMessage3, link) == 14);

// A raw message of a TCP or UDP channel.
struct TTCPUDPNetMessage {
  std::int32_t len;
  std::uint8_t buffer[kCorraMsgBufferSize];
  std::uint64_t link;  // channel link

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TTCPUDPNetMessage) == 64013);
static_assert(offsetof(TTCPUDPNetMessage, link) == 64005);

// The queue entry of a request-handler thread: a message and its link record as it was
// when the message arrived.
struct TCorraMsgHandlerRec {
  std::uint64_t link;
  TLinkInfo linkinfo;
  TCorraNetMessage msg;
};
static_assert(sizeof(TCorraMsgHandlerRec) == 64681);
static_assert(offsetof(TCorraMsgHandlerRec, linkinfo) == 8);
static_assert(offsetof(TCorraMsgHandlerRec, msg) == 658);
using TCorraCmdHandlerRec = TCorraMsgHandlerRec;

// A request of at most 1,000 data bytes.
struct TcrrQueryHandlerRec {
  std::int16_t QueryKod;
  std::int32_t obj_id;  // device id
  std::int32_t id_cust;  // customer card id
  std::int16_t len;
  std::uint8_t buffer[1000];
  std::uint64_t link;

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TcrrQueryHandlerRec) == 1020);
static_assert(offsetof(TcrrQueryHandlerRec, len) == 10);
static_assert(offsetof(TcrrQueryHandlerRec, link) == 1012);

// The reply to one: the same layout.
struct TcrrReplyHandlerRec {
  std::int16_t ReplyKod;
  std::int32_t obj_id;
  std::int32_t id_cust;
  std::int16_t len;
  std::uint8_t buffer[1000];
  std::uint64_t link;

  std::span<const std::uint8_t> Data() const noexcept { return UsedBytesOf(buffer, len); }
  bool SetData(std::span<const std::uint8_t> Data) noexcept {
    if (!CopyIntoArea(buffer, Data)) return false;
    len = static_cast<decltype(len)>(Data.size());
    return true;
  }
};
static_assert(sizeof(TcrrReplyHandlerRec) == 1020);

// The parameters of an operative report request.
struct TcrrOperReportRec {
  std::int32_t CODE = 0;  // request code
  std::int32_t Report_Type = 0;
  TDateTime DT1 = 0;  // start of the period
  TDateTime DT2 = 0;  // end of the period
  std::int32_t Param1 = 0;
  std::int32_t Param2 = 0;
  std::uint64_t Param3 = 0;
  std::int32_t Param4 = 0;
  std::int32_t ID = 0;  // request id
};
static_assert(sizeof(TcrrOperReportRec) == 48);
static_assert(offsetof(TcrrOperReportRec, Param3) == 32);

// A short description of one device of the tree.
struct TcrrHWInfoRec {
  std::int32_t ID = 0;
  std::int32_t parID = 0;
  std::int32_t type_ = 0;
  std::int32_t subtype = 0;
  std::int32_t LA = 0;
  std::int32_t isActive = 0;
  std::int32_t id_cust = 0;
  std::int32_t id_zone = 0;
  TShortStr<64> ftitle{};

  std::string Gettitle() const { return ftitle.Get(); }
  void Settitle(std::string_view Value) { ftitle.Set(Value); }
};
static_assert(sizeof(TcrrHWInfoRec) == 97);
static_assert(offsetof(TcrrHWInfoRec, ftitle) == 32);

#pragma pack(pop)

// A notice about a change.
struct TNotifyMessage {
  std::int32_t objCode = 0;  // kind of object
  std::int32_t actCode = 0;  // kind of action
  std::string data;
};

enum TypeOfHistory : std::uint8_t { tohGPSDATA, tohEventsDATA, tohGPSDATA_Spec };

template <>
inline constexpr bool kPlainBytesRecord<TCorraNetMessageIntCode> = true;
template <>
inline constexpr bool kPlainBytesRecord<TCorraNetMessage2s> = true;
template <>
inline constexpr bool kPlainBytesRecord<TTCPUDPNetMessage> = true;
template <>
inline constexpr bool kPlainBytesRecord<TcrrQueryHandlerRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TcrrReplyHandlerRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TcrrOperReportRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TcrrHWInfoRec> = true;

}  // namespace qardoa::krn
