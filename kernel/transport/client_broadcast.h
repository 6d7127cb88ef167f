// Sending to many clients: the routines that pick links from the client-link registry
// (every workstation, one application code, one operator, the links whose operator may
// see a car or a map object) and send each the bytes of the one-link routine, built once
// for all of them. With the setting UseCorraSendQueue on, the three XML routines hand
// their text to the client sender thread instead.
//
// Terms of the selections: live, the record is not marked disconnected; ready, the client
// has registered (appType not 0) and, for the workstation codes 4, 24 and 25, reached
// lcsConEstablished; not web, appType is not 27. A client that has not registered gets no
// broadcast at all. Every walk holds the registry's read lock
// from its first link to its last, sends included (library sends never block). Nothing is
// sent, and a count is -1, while the kernel is not running.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

// A set of application codes 0 to 159: bit n of byte n div 8.
struct TAppCodeSet {
  std::array<std::uint8_t, 20> Bits{};

  TAppCodeSet() = default;
  TAppCodeSet(std::initializer_list<std::int32_t> Codes) {
    for (const std::int32_t code : Codes) Include(code);
  }
  void Include(std::int32_t Code) {
    if (Code >= 0 && Code < 160) Bits[static_cast<std::size_t>(Code / 8)] |= static_cast<std::uint8_t>(1u << (Code % 8));
  }
  bool Contains(std::int32_t Code) const {
    return Code >= 0 && Code < 160 && (Bits[static_cast<std::size_t>(Code / 8)] & (1u << (Code % 8))) != 0;
  }
};
static_assert(sizeof(TAppCodeSet) == 20);

inline constexpr std::int32_t kVehicleProgramId = 12;
inline constexpr std::int16_t kKernelLinkAppCode = 11;
inline constexpr std::int16_t kObjectModifyCode = 770;  // crrXMLDEV_MODIFY
inline constexpr std::int32_t kCarObjectType = 169;

void SendXmlDataToClients2(const std::string& Xml, bool MayQueue);
void SendXmlDataToClientsByAcCode2(const std::string& Xml, std::int32_t AcCode, std::int32_t Flag = 0);
void SendXmlDataToClientsByOperator2(const std::string& Xml, std::int32_t OperatorId);
void SendXmlDataToClientsByObjId2(const std::string& Xml, std::int32_t CarId, std::int32_t AcCode,
                                  bool OnlyDebug);
void SendBinDataToClients2(const void* Data, std::int32_t Size, std::int16_t Code, bool Compress);

// The link counts that took it.
std::int32_t SendBufferDataToClients2(const void* Data, std::int32_t Size, std::int16_t Code);
void SendStrDataToClients2(const std::string& Text, std::int16_t Code);
std::int32_t SendBufferDataToClientsByAcCode2(const void* Data, std::int32_t Size, std::int16_t Code,
                                              std::int32_t AcCode);
std::int32_t SendBufferDataToClientsByAcCodeEx2(const void* Data, std::uint64_t SkipLink, std::int32_t Size,
                                                std::int16_t Code, std::int32_t AcCode);
std::int32_t SendBufferDataToClientsByObjId2(const void* Data, std::int32_t Size, std::int16_t Code,
                                             std::int32_t CarId, std::int32_t AcCode);
std::int32_t SendMSDataToClientsByObjId2(const TKrnMemoryStream& Stream, std::int16_t Code,
                                         const std::string& Header, std::int32_t CarId, std::int32_t AcCode);
std::int32_t SendMSDataToClientsByMapObj(const TKrnMemoryStream& Stream, std::int16_t Code,
                                         const std::string& Header, std::int32_t MapObjId, std::int32_t AcCode);
void SendMSDataToClients2(const TKrnMemoryStream& Stream, std::int16_t Code, const std::string& Header,
                          bool OnlyWithEvents);
// To the links of AcCode whose peer address is the first IPv4 address of Host.
void SendMSDataToClients2(const TKrnMemoryStream& Stream, std::int16_t Code, const std::string& Header,
                          const std::string& Host, std::int32_t AcCode, bool OnlyWithEvents);
// The number of links tried.
std::int32_t SendMSDataToClientsByAcCode2(const TKrnMemoryStream& Stream, std::int16_t Code,
                                          const std::string& Header, std::int32_t AcCode);
void SendBufMSDataToClients2(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents);
// As SendBufMSDataToClients2 with the compression chosen: a block already compressed goes as it is.
void SendBufMSDataToClientsZ(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents, bool Compress);
// Only to the established workstations (4, 24, 25).
void SendBufMSDataToClients3(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                             const std::string& Header, bool OnlyWithEvents);
// Once for every entry of Codes equal to the link's code.
void SendBinDataToClientsByACL(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                               const std::string& Header, const std::vector<std::int32_t>& Codes,
                               bool Compress);
void SendMSDataToClientsByAcCodes(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                                  const std::string& Header, TAppCodeSet Codes, bool Compress);
void SendMSDataToClientByAcCodeNative(const TKrnMemoryStream& Stream, std::int16_t Code, TAppCodeSet Codes);

// The names other units give these routines.
inline void SendBufToOperatorClients(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                                     const std::string& Header, bool OnlyWithEvents) {
  SendBufMSDataToClients3(Buffer, Size, Code, Header, OnlyWithEvents);
}
inline void SendTextToAllClients(const std::string& Text, std::int16_t Code) { SendStrDataToClients2(Text, Code); }
inline std::int32_t SendBufferDataToCarClientsByAcCode(const void* Data, std::int32_t Size, std::int16_t Code,
                                                       std::int32_t CarId, std::int32_t AcCode) {
  return SendBufferDataToClientsByObjId2(Data, Size, Code, CarId, AcCode);
}
inline std::int32_t SendBufferDataToClientsByCarId2(const void* Data, std::int32_t Size, std::int16_t Code,
                                                    std::int32_t CarId, std::int32_t AcCode) {
  return SendBufferDataToClientsByObjId2(Data, Size, Code, CarId, AcCode);
}

}  // namespace qardoa::krn
