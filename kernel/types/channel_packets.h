// Queue records of the kernel's channel threads: the raw packet with its source and, where
// the channel hands messages to the interpreter, the message record the thread fills
// while it decodes. One layout per channel. All packed but TkrnDEVPacketHandler; every
// record holding a pointer or a message record lives in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/device_records.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

inline constexpr std::size_t kDevPacketDataSize = 16384;

// A message of the main device protocol family taken from the device-transport library.
// Naturally aligned.
struct TkrnDEVPacketHandler {
  std::uint64_t Link;  // source link
  TDateTime ts;  // time of receipt
  std::int32_t port;  // port of the device-transport library
  std::int32_t ip;  // IPv4 address of the sender
  std::int32_t mockery;  // spare
  std::int64_t DataLen;  // bytes in data, or in AuxBuf when the message is longer
  void* AuxBuf;  // a longer message, kept by the thread
  std::uint8_t data[kDevPacketDataSize];
  std::uint16_t Number;  // packet number
  addr_t ad;  // transport chain address of the sender
  std::uint16_t len;  // length field of the packet header
  std::uint8_t ptype;
  std::uint8_t CODE;
  std::uint8_t sess;  // session number
  bool sended;  // an answer was already sent
  bool nreply;  // no reply is to be sent
  std::uint8_t flgnum;
  std::uint8_t flgvalue;
  TKrnMsgHandlerRec MHR;

  // The message bytes: data up to its size, else AuxBuf when set; none for a negative
  // count or a long count without AuxBuf.
  std::span<const std::uint8_t> Payload() const noexcept;
};
static_assert(offsetof(TkrnDEVPacketHandler, DataLen) % alignof(std::int64_t) == 0);
static_assert(offsetof(TkrnDEVPacketHandler, AuxBuf) % alignof(void*) == 0);
static_assert(offsetof(TkrnDEVPacketHandler, len) % alignof(std::uint16_t) == 0);

#pragma pack(push, 1)

// SMS, calls and other messages of GSM terminals (256 data bytes), and GPS base-station
// server messages (16384 data bytes): one layout.
template <std::size_t DataSize>
struct TGsmLikePacketHandler {
  static constexpr std::uint8_t kNumberCapacity = 25;
  static constexpr std::uint8_t kDataTextCapacity = 180;

  std::uint8_t ptype;
  std::uint8_t CODE;
  std::uint16_t Number;
  TDateTime ts;
  std::uint16_t port;
  std::uint16_t len;  // bytes used in data
  std::uint64_t Link;
  std::uint8_t sess;
  bool sended;
  bool nreply;
  std::uint8_t flgnum;
  std::uint8_t flgvalue;
  std::int32_t mockery;
  std::uint8_t GsmMsgType;
  TShortStr<kNumberCapacity> fGsmSC;  // SMS service centre
  TShortStr<kNumberCapacity> fGsmSourceN;  // sender's number
  TShortStr<kNumberCapacity> fGsmDT;  // time text of the SMS
  TShortStr<kDataTextCapacity> fGsmData;  // message text
  std::uint8_t data[DataSize];
  std::uint8_t LA[256];  // logical address bytes of the sender
  std::uint8_t LaLen;
  std::int32_t ServiceId;
  std::int32_t ComportNum;  // serial port number
  TKrnMsgHandlerRec MHR;

  void SetGsmSC(std::string_view Value) { fGsmSC.Set(Value); }
  std::string GetGsmSourceN() const { return fGsmSourceN.Get(); }
  void SetGsmSourceN(std::string_view Value) { fGsmSourceN.Set(Value); }
  std::string GetGsmDT() const { return fGsmDT.Get(); }
  void SetGsmDT(std::string_view Value) { fGsmDT.Set(Value); }
  std::string GetGsmData() const { return fGsmData.Get(); }
  void SetGsmData(std::string_view Value) { fGsmData.Set(Value); }

  // Packet bytes as they came, without code-page conversion; what exceeds the field is
  // dropped so that it never reaches the next one.
  void SetGsmSCBytes(const std::uint8_t* Src, std::int32_t Count) noexcept {
    BufToShortStr(Src, Count, fGsmSC.Bytes.data(), kNumberCapacity);
  }
  void SetGsmSourceNBytes(const std::uint8_t* Src, std::int32_t Count) noexcept {
    BufToShortStr(Src, Count, fGsmSourceN.Bytes.data(), kNumberCapacity);
  }
  void SetGsmDTBytes(const std::uint8_t* Src, std::int32_t Count) noexcept {
    BufToShortStr(Src, Count, fGsmDT.Bytes.data(), kNumberCapacity);
  }
  void SetGsmDataBytes(const std::uint8_t* Src, std::int32_t Count) noexcept {
    BufToShortStr(Src, Count, fGsmData.Bytes.data(), kDataTextCapacity);
  }

  std::span<const std::uint8_t> DataBytes() const noexcept { return UsedBytesOf(data, len); }
  std::span<const std::uint8_t> LaBytes() const noexcept { return UsedBytesOf(LA, LaLen); }
};
using TGSMPacketHandler = TGsmLikePacketHandler<256>;
using TGPSPacketHandler = TGsmLikePacketHandler<kDevPacketDataSize>;
static_assert(sizeof(TGSMPacketHandler) == 1516);
static_assert(offsetof(TGSMPacketHandler, GsmMsgType) == 33);
static_assert(offsetof(TGSMPacketHandler, fGsmSourceN) == 60);
static_assert(offsetof(TGSMPacketHandler, fGsmDT) == 86);
static_assert(offsetof(TGSMPacketHandler, fGsmData) == 112);
static_assert(offsetof(TGSMPacketHandler, data) == 293);
static_assert(offsetof(TGSMPacketHandler, LaLen) == 805);
static_assert(offsetof(TGSMPacketHandler, MHR) == 814);
static_assert(sizeof(TGPSPacketHandler) == 17644);
static_assert(offsetof(TGPSPacketHandler, LA) == 16677);
static_assert(offsetof(TGPSPacketHandler, LaLen) == 16933);
static_assert(offsetof(TGPSPacketHandler, ServiceId) == 16934);
static_assert(offsetof(TGPSPacketHandler, ComportNum) == 16938);
static_assert(offsetof(TGPSPacketHandler, MHR) == 16942);

// A packet of a Mixor multi-port controller.
struct TMixorPacketHandler {
  std::uint8_t ptype;
  std::uint8_t CODE;
  std::uint16_t Number;
  TDateTime ts;
  std::uint16_t port;
  std::uint16_t len;  // bytes used in data
  std::uint64_t Link;
  std::uint8_t sess;
  bool sended;
  bool nreply;
  std::uint8_t flgnum;
  std::uint8_t flgvalue;
  std::int32_t mockery;
  TKrnConfigTreeNodeRec2* krncttidx;  // the sender's tree node
  std::uint8_t data[1024];
  std::uint8_t LA[256];
  std::uint8_t LaLen;
  std::int32_t ServiceId;
  std::int32_t ComportNum;
  TKrnMsgHandlerRec MHR;

  std::span<const std::uint8_t> DataBytes() const noexcept { return UsedBytesOf(data, len); }
  std::span<const std::uint8_t> LaBytes() const noexcept { return UsedBytesOf(LA, LaLen); }
};
static_assert(sizeof(TMixorPacketHandler) == 2032);
static_assert(offsetof(TMixorPacketHandler, krncttidx) == 33);
static_assert(offsetof(TMixorPacketHandler, data) == 41);
static_assert(offsetof(TMixorPacketHandler, LaLen) == 1321);
static_assert(offsetof(TMixorPacketHandler, MHR) == 1330);

// A packet of the Sarnix radio system: the Mixor header, then its own sizes.
struct TSarnixPacketHandler {
  std::uint8_t ptype;
  std::uint8_t CODE;
  std::uint16_t Number;
  TDateTime ts;
  std::uint16_t port;
  std::uint16_t len;  // bytes used in data
  std::uint64_t Link;
  std::uint8_t sess;
  bool sended;
  bool nreply;
  std::uint8_t flgnum;
  std::uint8_t flgvalue;
  std::int32_t mockery;
  std::uint8_t data[256];
  std::uint8_t LA[256];
  std::uint8_t LaLen;
  std::int32_t ServiceId;
  std::int32_t ComportNum;
  TKrnMsgHandlerRec MHR;

  std::span<const std::uint8_t> DataBytes() const noexcept { return UsedBytesOf(data, len); }
  std::span<const std::uint8_t> LaBytes() const noexcept { return UsedBytesOf(LA, LaLen); }
};
static_assert(sizeof(TSarnixPacketHandler) == 1256);
static_assert(offsetof(TSarnixPacketHandler, data) == 33);
static_assert(offsetof(TSarnixPacketHandler, LaLen) == 545);
static_assert(offsetof(TSarnixPacketHandler, MHR) == 554);

// A raw packet of a Mixor controller.
struct TMixorPH {
  std::uint8_t ptype;
  std::uint64_t Link;
  std::int32_t len;
  std::uint8_t data[1024];

  std::span<const std::uint8_t> DataBytes() const noexcept { return UsedBytesOf(data, len); }
};
static_assert(sizeof(TMixorPH) == 1037);
static_assert(offsetof(TMixorPH, data) == 13);

// A decoded access-control packet of a Mixor controller.
struct TMixorSkdPacketHandler {
  std::uint8_t len;
  std::uint8_t CODE;  // command or event code
  std::uint8_t Mode;
  std::uint8_t sess;
  std::uint8_t param1;
  std::uint8_t lenpar2;  // bytes used in param2
  std::uint8_t addrlen;  // bytes used in addr
  std::int32_t localidx;  // local index of the key or event
  std::int32_t key_idx_in_card;
  TKrnConfigTreeNodeRec2* reader;  // the reader's tree node
  std::int32_t Id_Person;
  bool check_res;  // result of the access check
  std::uint8_t addr[256];
  std::uint8_t param2[256];
  TDateTime EvDT;  // time of the event

  std::span<const std::uint8_t> AddrBytes() const noexcept { return UsedBytesOf(addr, addrlen); }
  std::span<const std::uint8_t> Param2Bytes() const noexcept {
    return UsedBytesOf(param2, lenpar2);
  }
};
static_assert(sizeof(TMixorSkdPacketHandler) == 548);
static_assert(offsetof(TMixorSkdPacketHandler, reader) == 15);
static_assert(offsetof(TMixorSkdPacketHandler, addr) == 28);
static_assert(offsetof(TMixorSkdPacketHandler, EvDT) == 540);

// A decoded hotel-port packet of a Mixor controller.
struct TMixorHtlPacketHandler {
  std::uint8_t NArm;  // arming number
  std::uint8_t num;
  std::uint8_t CODE;
  std::uint8_t data;
  std::uint8_t ShlN;  // loop number
  std::uint8_t len;
  std::int32_t localidx;
  std::int32_t ID_CUST;
  std::uint8_t addrlen;  // bytes used in addr
  std::uint8_t addr[256];

  std::span<const std::uint8_t> AddrBytes() const noexcept { return UsedBytesOf(addr, addrlen); }
};
static_assert(sizeof(TMixorHtlPacketHandler) == 271);
static_assert(offsetof(TMixorHtlPacketHandler, addr) == 15);

// A message of a network-node device, or a command to one.
struct TkrnNetnodePacketHandlerRec {
  std::int32_t ComDevId;  // communication device node
  std::int32_t DevId;  // device node
  std::int32_t Tag;
  std::int32_t Mask;
  TDateTime MsgDT;  // time of the message
  std::int32_t DataLen;  // bytes used in data
  addr_t ChainAdr;  // transport chain address
  TShortStr<255> fCmdInfo;  // command description
  std::uint8_t data[2048];

  std::string GetCmdInfo() const { return fCmdInfo.Get(); }
  void SetCmdInfo(std::string_view Value) { fCmdInfo.Set(Value); }
  std::span<const std::uint8_t> DataBytes() const noexcept { return UsedBytesOf(data, DataLen); }
};
static_assert(sizeof(TkrnNetnodePacketHandlerRec) == 2378);
static_assert(offsetof(TkrnNetnodePacketHandlerRec, ChainAdr) == 28);
static_assert(offsetof(TkrnNetnodePacketHandlerRec, fCmdInfo) == 74);
static_assert(offsetof(TkrnNetnodePacketHandlerRec, data) == 330);

// A port opened in the device-transport library and the thread that serves it.
struct TRavixPortStructure {
  std::uint64_t port = 0;  // port handle
  std::int32_t mType = 0;  // port kind
  std::uint64_t thread = 0;  // handle of the serving thread
  std::int32_t id = 0;  // node id
};
static_assert(sizeof(TRavixPortStructure) == 24);
static_assert(offsetof(TRavixPortStructure, thread) == 12);

// The state of one GPRS connection.
struct TGPRSInfo {
  std::int32_t index = 0;
  std::int32_t itype = 0;  // connection kind
  std::int32_t connected = 0;
  std::int32_t ip = 0;
  std::int32_t time = 0;  // connection time
  std::int32_t BytesSend = 0;
  std::int32_t BytesRecv = 0;
  std::int32_t port = 0;
};
static_assert(sizeof(TGPRSInfo) == 32);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TMixorPH> = true;
template <>
inline constexpr bool kPlainBytesRecord<TMixorHtlPacketHandler> = true;
template <>
inline constexpr bool kPlainBytesRecord<TGPRSInfo> = true;

}  // namespace qardoa::krn
