// Sending to one client link: the one routine that hands a framed message to the library
// (KrnServerSendMsg), the compressed XML message, data packets cut into blocks and closed
// by an XML trailer, the binary and small-buffer forms, and the sends over the kernel's
// own client links to peer servers.
//
// Compressed block: u32 LE count of the uncompressed bytes, then one zlib stream at level
// 1. XML message: code 36, body = the compressed block of the Windows-1251 bytes of the
// XML declaration and the text. Data packet: the payload (or its compressed block) in
// blocks of 63,000 bytes under the caller's code, then, when every block was taken, an
// XML trailer whose header text carries data_size="<raw size>+<compressed size or 0>".
//
// Every routine but KrnServerSendMsg does nothing while the kernel is not running or no
// server runs. None raises.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/globals/compressed_frame.h"

namespace qardoa::krn {

inline constexpr std::int16_t kXmlMessageCode = 36;  // crrXMLData
inline constexpr std::int16_t kReplicatorTestCode = 8213;  // crrReplicator_Test1
inline constexpr std::int16_t kArmStandardDataCode = 1352;  // crrGetStandartDataForARMHalvek
inline constexpr std::size_t kDataPacketBlockSize = 63000;
inline constexpr std::int32_t kSmallBufferLimit = 256;
inline constexpr std::int16_t kWebServiceAppCode = 27;

// The XML declarations of the XML message and of the buffer forms' trailers.
inline constexpr std::string_view kXmlDeclaration =
    R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?>)";
inline constexpr std::string_view kBufferTrailerDeclaration =
    R"(<?xml version = "1.0" encoding="Windows-1251" standalone = "yes"?>)";

// Hands one framed message to the library: 1 when sent, or skipped because the link is
// gone (checkState on and the record missing or marked disconnected); else the library's
// error code, after which the record is marked disconnected and the link killed.
std::int32_t KrnServerSendMsg(std::uint64_t link, const void* data, std::int32_t length,
                              bool checkState);

// The messages of one send to one link, built once, so that a broadcast sends every link it
// chooses the same bytes as the one-link routine would. The first Required frames must all
// be taken for the send to count; a frame after them (a trailer) follows only when they were.
struct TLinkFrames {
  std::vector<std::vector<std::uint8_t>> Frames;
  std::size_t Required = 0;
};
// The frames in order, the state checked, up to the first one refused: true when the
// required ones were taken (or skipped because the link is gone).
bool SendLinkFrames(std::uint64_t link, const TLinkFrames& Frames);
// What SendMSDataToClientByLink sends of Data; false for no data or a failed compression.
bool MSDataFrames(std::span<const std::uint8_t> Data, std::int16_t Code, const std::string& Header,
                  bool Compress, TLinkFrames& Out);
// What SendBufMSDataToClientByLink sends.
bool BufMSDataFrames(std::span<const std::uint8_t> Data, std::int16_t Code, const std::string& Header,
                     bool Compress, TLinkFrames& Out);
// What the text overload of SendBinDataToClientByLink sends.
bool BinFrames(std::span<const std::uint8_t> Data, std::int16_t Code, bool Compress, TLinkFrames& Out);
// What SendBufferDataToClientByLink sends.
TLinkFrames BufferFrames(std::span<const std::uint8_t> Data, std::int16_t Code);

// Header with data_size="R+Z" put in front of its closing "/>"; any other header as given.
std::string InsertDataSize(const std::string& Header, std::int64_t R, std::int64_t Z);

void SendXmlDataToClientByLink(const std::string& Xml, std::uint64_t link, bool trace);
// The whole code-36 message of an XML text as SendXmlDataToClientByLink sends it: the
// declaration added, Windows-1251, compressed, behind the 6-byte header.
enum class TXmlFrameResult { Ok, ConvertFailed, CompressFailed };
TXmlFrameResult XmlFrameForClients(const std::string& Xml, std::vector<std::uint8_t>& Frame);

bool SendMSDataToClientByLink(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link,
                              const std::string& Header, bool Compress);
bool SendBufDataToClientByLink(const std::uint8_t* Buffer, std::int32_t Size,
                               std::int32_t UncompressedSize, std::int16_t Code, std::uint64_t link,
                               const std::string& Header);
bool SendBufMSDataToClientByLink(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                                 std::uint64_t link, const std::string& Header, bool Compress);
bool SendMSDataToClientByLinkNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                    std::uint64_t link, bool Compress);
// To the established link whose id is LinkId, when appType is -1 or that link's code;
// appType then holds the link's code.
bool SendMSDataToClientByLinkIdNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                      std::uint32_t LinkId, std::int32_t& appType, bool Compress);
bool SendMSDataToClientByLinkIdNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                      std::uint32_t LinkId, bool Compress);

// Text overload: uncompressed, the length field holds Size + 6.
bool SendBinDataToClientByLink(std::string_view Data, std::int32_t Size, std::int16_t Code,
                               std::uint64_t link, bool Compress);
// Buffer overload.
bool SendBinDataToClientByLink(const void* Data, std::int16_t Code, std::uint64_t link,
                               std::int32_t Size, bool Compress);
// Stream overload: uncompressed, the length field holds the stream size + 6.
bool SendBinDataToClientByLink(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link,
                               bool Compress);

bool SendBufferDataToClientByLink(const void* Data, std::int32_t Size, std::int16_t Code,
                                  std::uint64_t link);
// The state check is off for code 8213.
void SendBufferDataToClientByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                   std::uint64_t link);
void SendStrDataToClientByLink(const std::string& Text, std::int16_t Code, std::uint64_t link);
// At most 256 body bytes, to link (AppCode 0) or to every established link of AppCode
// (never 27): true when some send succeeded and none failed.
bool SendSmallBufferDataToClientByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                        std::uint64_t link, std::int32_t AppCode);
// The 8-byte header form.
void SendBufferDataToClientByLinkEx(const void* Data, std::int32_t Size, std::int32_t Code,
                                    std::uint64_t link);

// Over the kernel's own client links; -1 while the kernel is not running or for link 0.
std::int32_t SendBufferDataToServerByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                           std::uint64_t link);
std::int32_t SendBuf2Server(std::uint64_t link, std::int32_t Size, std::int16_t Code,
                            const std::uint8_t (&Block)[64001]);
std::int32_t SendBuf2Server(std::uint64_t link, std::int32_t Size, std::int16_t Code, const void* Data);
std::int32_t SendMS2Server2(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link);

}  // namespace qardoa::krn
