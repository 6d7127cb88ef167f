#include "kernel/transport/link_sends.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/requests/client_msg_handler.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

using TBytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kInvalidLink32 = 0xFFFFFFFFu;
// Bodies up to this size are framed in the thread's own buffer.
constexpr std::size_t kFixedBodyLimit = kCorraMsgBufferSize;

// Text in the kernel's code page; false when a character has no byte there (the bytes
// then hold what the conversion gave).
bool ToCodepageLossless(const std::string& Text, std::string& Bytes) {
  if (!TryStrToCodepage(Text, Bytes, false)) return false;
  return CodepageToStr(Bytes, false) == Text;
}

bool SendsAllowed() { return KrnRunning.load() && serverhandle.load() != 0; }

// One outgoing message: header and body in the thread's fixed buffer when the body fits
// (and that buffer is not in use further up the stack), else on the heap.
class TOutMessage {
 public:
  TOutMessage(std::size_t HeaderSize, std::size_t BodySize) : fSize(HeaderSize + BodySize) {
    if (BodySize <= kFixedBodyLimit && !FixedInUse()) {
      FixedInUse() = true;
      fFixed = true;
      fData = FixedArea().data();
    } else {
      fHeap.resize(fSize);
      fData = fHeap.data();
    }
  }
  ~TOutMessage() {
    if (fFixed) FixedInUse() = false;
  }
  TOutMessage(const TOutMessage&) = delete;
  TOutMessage& operator=(const TOutMessage&) = delete;

  std::uint8_t* Data() noexcept { return fData; }
  std::size_t Size() const noexcept { return fSize; }
  std::int32_t Length() const noexcept { return static_cast<std::int32_t>(fSize); }

 private:
  static std::array<std::uint8_t, kFixedBodyLimit + kWideFrameHeaderSize>& FixedArea() {
    thread_local std::array<std::uint8_t, kFixedBodyLimit + kWideFrameHeaderSize> area;
    return area;
  }
  static bool& FixedInUse() {
    thread_local bool inUse = false;
    return inUse;
  }

  std::size_t fSize;
  bool fFixed = false;
  std::uint8_t* fData = nullptr;
  std::vector<std::uint8_t> fHeap;
};

// [Code][Length][Body] through KrnServerSendMsg.
std::int32_t SendFrame(std::uint64_t Link, std::int16_t Code, std::int32_t LengthField, TBytes Body,
                       bool CheckState) {
  TOutMessage message(kFrameHeaderSize, Body.size());
  WriteFrameHeader(message.Data(), Code, LengthField);
  if (!Body.empty()) std::memcpy(message.Data() + kFrameHeaderSize, Body.data(), Body.size());
  return KrnServerSendMsg(Link, message.Data(), message.Length(), CheckState);
}

// The compressed block of Bytes; false for an empty input or a failure.
bool CompressBlock(TBytes Bytes, std::unique_ptr<TKrnMemoryStream>& Out) {
  return Compress2(Bytes, Out, true) && Out && !Out->Bytes.empty();
}

TBytes BytesOf(const std::string& Text) {
  return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// The XML message of Declaration + Text; false when it cannot be compressed. A text that
// does not convert goes as the conversion left it, logged under Where.
bool TrailerFrame(std::string_view Declaration, const std::string& Text, const char* Where,
                  std::vector<std::uint8_t>& Frame) {
  std::string bytes;
  const std::string full = std::string(Declaration) + Text;
  if (!ToCodepageLossless(full, bytes)) {
    KrnLogError(Where, "ConvertError(\"" + full + "\")");
  }
  std::unique_ptr<TKrnMemoryStream> block;
  if (!CompressBlock(BytesOf(bytes), block)) return false;
  Frame.resize(kFrameHeaderSize + block->Bytes.size());
  WriteFrameHeader(Frame.data(), kXmlMessageCode, static_cast<std::int32_t>(block->Bytes.size()));
  std::memcpy(Frame.data() + kFrameHeaderSize, block->Bytes.data(), block->Bytes.size());
  return true;
}

// The XML message of Declaration + Text: whether the library took it.
bool SendTrailer(std::uint64_t Link, std::string_view Declaration, const std::string& Text,
                 const char* Where) {
  std::vector<std::uint8_t> frame;
  if (!TrailerFrame(Declaration, Text, Where, frame)) return false;
  return KrnServerSendMsg(Link, frame.data(), static_cast<std::int32_t>(frame.size()), true) == 1;
}

std::vector<std::uint8_t> PlainFrame(std::int16_t Code, std::int32_t LengthField, TBytes Body) {
  std::vector<std::uint8_t> frame(kFrameHeaderSize + Body.size());
  WriteFrameHeader(frame.data(), Code, LengthField);
  if (!Body.empty()) std::memcpy(frame.data() + kFrameHeaderSize, Body.data(), Body.size());
  return frame;
}

void BlockFrames(std::int16_t Code, TBytes Payload, TLinkFrames& Out) {
  for (std::size_t offset = 0; offset < Payload.size(); offset += kDataPacketBlockSize) {
    const std::size_t size = std::min(kDataPacketBlockSize, Payload.size() - offset);
    Out.Frames.push_back(PlainFrame(Code, static_cast<std::int32_t>(size), Payload.subspan(offset, size)));
  }
}

// Blocks of 63,000 bytes under Code: the number sent, or -1 at the first one refused.
std::int32_t SendBlocks(std::uint64_t Link, std::int16_t Code, TBytes Payload, bool LogBlocks) {
  std::int32_t count = 0;
  std::size_t offset = 0;
  while (offset < Payload.size()) {
    const std::size_t size = std::min(kDataPacketBlockSize, Payload.size() - offset);
    const auto length = static_cast<std::int32_t>(size);
    if (SendFrame(Link, Code, length, Payload.subspan(offset, size), true) != 1) return -1;
    ++count;
    offset += size;
    if (LogBlocks)
      WriteToNamedLog("GreatStuff",
                      Format("%s%d - %s", "Отправляем блок #", count,
                             Format("Размер - %d, смещение - %d, всего отправлено - %d.", length,
                                    static_cast<std::int64_t>(offset - size),
                                    static_cast<std::int64_t>(offset))),
                      true, 0);
  }
  return count;
}

bool GreatStuffFor(std::int16_t Code) { return KrnLogGreatStuff.load() && Code == kArmStandardDataCode; }

void TraceClients(bool Trace, std::string_view Text) {
  if (Trace) WriteToNamedLog("GetClients", Text, true, 0);
}

std::string FlagsLine(std::string_view What, std::uint64_t Link) {
  return std::string(What) + "(KernelIsRunningFlag=" + std::to_string(KrnRunning.load() ? 1 : 0) +
         ", serverhandle=" + std::to_string(serverhandle.load()) + ", link=" + std::to_string(Link) + ")";
}

bool SendNative(TBytes Payload, std::int16_t Code, std::uint64_t Link, bool Compress) {
  const TDateTime t0 = Now();
  std::unique_ptr<TKrnMemoryStream> block;
  TBytes body = Payload;
  if (Compress) {
    if (!CompressBlock(Payload, block)) return false;
    body = block->Bytes;
  }
  WriteTimeRLLog("Подготовка данных Source=" + std::to_string(Payload.size()) +
                     " , Destination=" + std::to_string(Compress ? body.size() : 0),
                 "krn_netstuff", t0);
  return SendFrame(Link, Code, static_cast<std::int32_t>(body.size()), body, true) == 1;
}

// A message whose body is Payload, or its compressed block; RawLengthPlusHeader puts the
// whole message length into the length field of the uncompressed form.
bool SendBin(TBytes Payload, std::int16_t Code, std::uint64_t Link, bool Compress,
             bool RawLengthPlusHeader) {
  if (Compress) {
    std::unique_ptr<TKrnMemoryStream> block;
    if (!CompressBlock(Payload, block)) return false;
    return SendFrame(Link, Code, static_cast<std::int32_t>(block->Bytes.size()), block->Bytes, true) == 1;
  }
  const auto size = static_cast<std::int32_t>(Payload.size());
  const std::int32_t field = RawLengthPlusHeader ? size + static_cast<std::int32_t>(kFrameHeaderSize) : size;
  return SendFrame(Link, Code, field, Payload, true) == 1;
}

}  // namespace

std::int32_t KrnServerSendMsg(std::uint64_t link, const void* data, std::int32_t length,
                              bool checkState) {
  std::int32_t r = 0;
  try {
    if (link == 0 || link == kInvalidLink32) {
      KrnLogError("Ошибка отправки ServerSendMsg(Invalid handle):",
                  Format("Link=%x MsgLen=%d ", link, length));
      return 1;
    }
    TLinkInfo* P = nullptr;
    if (checkState) {
      if (GetLinkInfoByHandle2(link, P) < 0 || P == nullptr || P->LoadIsDisconnected()) return 1;
    }
    if (data == nullptr || length <= 0) return r;
    r = corra_lib::ServerSendMsg(link, data, static_cast<std::uint32_t>(length));
    if (r != 1) {
      KrnLogError("Ошибка отправки ServerSendMsg:",
                  "Link=" + std::to_string(link) + " MsgLen=" + std::to_string(length) +
                      "  Код ошибки=" + std::to_string(r));
      if (P != nullptr) UpdateListedLink(P, link, [](TLinkInfo& R) { R.StoreIsDisconnected(true); });
      corra_lib::ServerKillConnection(link);
      return r;
    }
    if (KrnLogCrrActivity.load()) {
      const TBytes frame(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
      const std::string hex = ActivityHex(frame, false, kActivityHexLimit);
      TLinkInfo* listed = P;
      if (listed == nullptr && GetLinkInfoByHandle2(link, listed) < 0) listed = nullptr;
      std::string line = "<--Link=" + std::to_string(link) + " MsgLen=" + std::to_string(length) + " ";
      if (listed != nullptr) line += "\"" + listed->GetHostName() + "\" ";
      WriteToNamedLog("CrrActivity", line + "{" + hex + "}", true, 0);
    }
    return r;
  } catch (const std::exception& E) {
    KrnLogError("ServerSendMsg_Res", E.what());
    return r;
  }
}

bool SendLinkFrames(std::uint64_t link, const TLinkFrames& Frames) {
  for (std::size_t i = 0; i < Frames.Frames.size(); ++i) {
    const std::vector<std::uint8_t>& frame = Frames.Frames[i];
    if (KrnServerSendMsg(link, frame.data(), static_cast<std::int32_t>(frame.size()), true) != 1)
      return i >= Frames.Required;
  }
  return true;
}

bool MSDataFrames(std::span<const std::uint8_t> Data, std::int16_t Code, const std::string& Header,
                  bool Compress, TLinkFrames& Out) {
  Out = {};
  if (Data.empty()) return false;
  std::unique_ptr<TKrnMemoryStream> block;
  std::int64_t z = 0;
  if (Compress) {
    if (!CompressBlock(Data, block)) return false;
    z = static_cast<std::int64_t>(block->Bytes.size());
  }
  BlockFrames(Code, Compress ? TBytes(block->Bytes) : Data, Out);
  std::vector<std::uint8_t> trailer;
  const std::string header = InsertDataSize(Header, static_cast<std::int64_t>(Data.size()), z);
  if (!TrailerFrame(kXmlDeclaration, header, "SendMSDataToClientByLink", trailer)) return false;
  Out.Frames.push_back(std::move(trailer));
  Out.Required = Out.Frames.size();
  return true;
}

bool BufMSDataFrames(std::span<const std::uint8_t> Data, std::int16_t Code, const std::string& Header,
                     bool Compress, TLinkFrames& Out) {
  Out = {};
  if (Data.empty()) return false;
  std::unique_ptr<TKrnMemoryStream> block;
  if (Compress && !CompressBlock(Data, block)) {
    KrnLogError("SendBufMSDataToClientByLink", "Ошибка сжатия данных!");
    return false;
  }
  BlockFrames(Code, Compress ? TBytes(block->Bytes) : Data, Out);
  Out.Required = Out.Frames.size();
  if (TrimBlanks(Header).empty()) return true;
  const std::int64_t z = Compress ? static_cast<std::int64_t>(block->Bytes.size()) : 0;
  std::vector<std::uint8_t> trailer;
  if (TrailerFrame(kBufferTrailerDeclaration, InsertDataSize(Header, static_cast<std::int64_t>(Data.size()), z),
                   "SendBufMSDataToClientByLink", trailer))
    Out.Frames.push_back(std::move(trailer));
  return true;
}

bool BinFrames(std::span<const std::uint8_t> Data, std::int16_t Code, bool Compress, TLinkFrames& Out) {
  Out = {};
  if (Data.empty()) return false;
  if (Compress) {
    std::unique_ptr<TKrnMemoryStream> block;
    if (!CompressBlock(Data, block)) return false;
    Out.Frames.push_back(PlainFrame(Code, static_cast<std::int32_t>(block->Bytes.size()), block->Bytes));
  } else {
    const auto size = static_cast<std::int32_t>(Data.size());
    Out.Frames.push_back(PlainFrame(Code, size + static_cast<std::int32_t>(kFrameHeaderSize), Data));
  }
  Out.Required = 1;
  return true;
}

TLinkFrames BufferFrames(std::span<const std::uint8_t> Data, std::int16_t Code) {
  TLinkFrames out;
  out.Frames.push_back(PlainFrame(Code, static_cast<std::int32_t>(Data.size()), Data));
  out.Required = 1;
  return out;
}

std::string InsertDataSize(const std::string& Header, std::int64_t R, std::int64_t Z) {
  const std::string_view h = TrimBlanks(Header);
  const std::size_t slash = h.find('/');
  if (slash == std::string_view::npos || h.size() < 2 || slash != h.size() - 2 || h.back() != '>')
    return Header;
  return std::string(h.substr(0, slash)) + " data_size=\"" + std::to_string(R) + "+" +
         std::to_string(Z) + "\"/>";
}

TXmlFrameResult XmlFrameForClients(const std::string& Xml, std::vector<std::uint8_t>& Frame) {
  Frame.clear();
  std::string bytes;
  if (!ToCodepageLossless(std::string(kXmlDeclaration) + Xml, bytes)) return TXmlFrameResult::ConvertFailed;
  std::unique_ptr<TKrnMemoryStream> block;
  if (!CompressBlock(BytesOf(bytes), block)) return TXmlFrameResult::CompressFailed;
  TOutMessage message(kFrameHeaderSize, block->Bytes.size());
  WriteFrameHeader(message.Data(), kXmlMessageCode, message.Length() - static_cast<std::int32_t>(kFrameHeaderSize));
  std::memcpy(message.Data() + kFrameHeaderSize, block->Bytes.data(), block->Bytes.size());
  Frame.assign(message.Data(), message.Data() + message.Length());
  return TXmlFrameResult::Ok;
}

void SendXmlDataToClientByLink(const std::string& Xml, std::uint64_t link, bool trace) {
  try {
    TraceClients(trace, FlagsLine("Вошли в функцию отправки SendXmlDataToClientByLink", link));
    if (!SendsAllowed() || link == 0 || TrimBlanks(Xml).empty()) return;
    std::vector<std::uint8_t> frame;
    switch (XmlFrameForClients(Xml, frame)) {
      case TXmlFrameResult::ConvertFailed:
        KrnLogError("SendXmlDataToClientByLink()", "Convert Failed!(\"" + std::string(kXmlDeclaration) + Xml + "\")");
        TraceClients(trace, FlagsLine("SendXmlDataToClientByLink(Ошибка преобразования UTF8->1251)", link));
        return;
      case TXmlFrameResult::CompressFailed:
        TraceClients(trace, FlagsLine("SendXmlDataToClientByLink(Ошибка компрессии)", link));
        KrnLogError("SendXmlDataToClientByLink: ", "String compression error! -> \"" + Xml + "\"\r\n");
        return;
      case TXmlFrameResult::Ok:
        break;
    }
    TraceClients(trace, "Размер данных=" + std::to_string(frame.size()));
    const std::int32_t result = KrnServerSendMsg(link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
    TraceClients(trace, "SendXmlDataToClientByLink(Результат отправки=" + std::to_string(result) + ")" +
                            FlagsLine("", link));
  } catch (const std::exception& E) {
    KrnLogError("SendXmlDataToClientByLink", E.what());
  }
}

bool SendMSDataToClientByLink(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link,
                              const std::string& Header, bool Compress) {
  try {
    if (!SendsAllowed() || Stream.Bytes.empty()) return false;
    const TDateTime t0 = Now();
    const auto raw = static_cast<std::int64_t>(Stream.Bytes.size());
    std::unique_ptr<TKrnMemoryStream> block;
    std::int64_t z = 0;
    if (Compress) {
      if (CompressBlock(Stream.Bytes, block)) z = static_cast<std::int64_t>(block->Bytes.size());
    }
    WriteTimeRLLog("Подготовка данных Source=" + std::to_string(raw) + " , Destination=" + std::to_string(z),
                   "krn_netstuff", t0);
    const std::string header = InsertDataSize(Header, raw, z);
    const bool great = GreatStuffFor(Code);
    if (great)
      WriteToNamedLog("GreatStuff",
                      Format("%s - %s", "Начинаем отправлять пакет данных для АРМа",
                             Format("Размер - %d, сжатый - %d.", raw, z)),
                      true, 0);
    if (Compress && z == 0) return false;
    const TBytes payload = Compress ? TBytes(block->Bytes) : TBytes(Stream.Bytes);
    const std::int32_t count = SendBlocks(link, Code, payload, great && !Compress);
    WriteTimeRLLog("MSDataCount=" + std::to_string(count) + " , Size=" + std::to_string(payload.size()) +
                       " (" + header + ")",
                   "krn_netstuff", t0);
    if (great)
      WriteToNamedLog("GreatStuff",
                      Format("%s - %s", "Отправляем пакет данных для АРМа",
                             Format("Размер - %d, сжатый - %d, пачек - %d", raw, z, count)),
                      true, 0);
    if (count == -1) return false;
    return SendTrailer(link, kXmlDeclaration, header, "SendMSDataToClientByLink");
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientByLink", E.what());
    return false;
  }
}

bool SendBufDataToClientByLink(const std::uint8_t* Buffer, std::int32_t Size,
                               std::int32_t UncompressedSize, std::int16_t Code, std::uint64_t link,
                               const std::string& Header) {
  try {
    if (!SendsAllowed() || Buffer == nullptr || Size <= 0) return false;
    const std::string header = InsertDataSize(Header, UncompressedSize, Size);
    if (SendBlocks(link, Code, TBytes(Buffer, static_cast<std::size_t>(Size)), false) == -1) {
      KrnLogError("SendBufDataToClientByLink(DataSize=" + std::to_string(Size) + ")",
                  "Failed \"" + header + "\"");
      return false;
    }
    return SendTrailer(link, kBufferTrailerDeclaration, header, "SendBufDataToClientByLink");
  } catch (const std::exception& E) {
    KrnLogError("SendBufDataToClientByLink", E.what());
    return false;
  }
}

bool SendBufMSDataToClientByLink(const std::uint8_t* Buffer, std::int32_t Size, std::int16_t Code,
                                 std::uint64_t link, const std::string& Header, bool Compress) {
  try {
    if (!SendsAllowed() || link == 0 || Buffer == nullptr || Size <= 0) return false;
    const TBytes raw(Buffer, static_cast<std::size_t>(Size));
    std::unique_ptr<TKrnMemoryStream> block;
    if (Compress && !CompressBlock(raw, block)) {
      KrnLogError("SendBufMSDataToClientByLink", "Ошибка сжатия данных!");
      return false;
    }
    const std::int64_t z = Compress ? static_cast<std::int64_t>(block->Bytes.size()) : 0;
    const bool withHeader = !TrimBlanks(Header).empty();
    const std::string header = withHeader ? InsertDataSize(Header, Size, z) : Header;
    const TBytes payload = Compress ? TBytes(block->Bytes) : raw;
    if (SendBlocks(link, Code, payload, false) == -1) return false;
    if (withHeader) SendTrailer(link, kBufferTrailerDeclaration, header, "SendBufMSDataToClientByLink");
    return true;
  } catch (const std::exception& E) {
    KrnLogError("SendBufMSDataToClientByLink", E.what());
    return false;
  }
}

bool SendMSDataToClientByLinkNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                    std::uint64_t link, bool Compress) {
  try {
    if (!SendsAllowed() || Stream.Bytes.empty()) return false;
    return SendNative(Stream.Bytes, Code, link, Compress);
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientByLinkNative", E.what());
    return false;
  }
}

bool SendMSDataToClientByLinkIdNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                      std::uint32_t LinkId, std::int32_t& appType, bool Compress) {
  bool result = false;
  try {
    if (!SendsAllowed()) return false;
    std::int32_t index = 0;
    WalkLinks([&](TLinkInfo& R) {
      try {
        if (R.id != LinkId) {
          ++index;
          return true;
        }
        if ((appType == -1 || appType == R.appType) && R.LoadConnState() == lcsConEstablished &&
            !R.LoadIsDisconnected())
          result = SendMSDataToClientByLinkNative(Stream, Code, R.link, Compress);
        appType = R.appType;
      } catch (const std::exception& E) {
        KrnLogError("SendMSDataToClientByLinkIdNative(idx=" + std::to_string(index) + ")", E.what());
        ++index;
        return true;
      }
      return false;
    });
  } catch (const std::exception& E) {
    KrnLogError("SendMSDataToClientByLinkIdNative(\?\?\?\?\?\?\?)", E.what());
  }
  return result;
}

bool SendMSDataToClientByLinkIdNative(const TKrnMemoryStream& Stream, std::int16_t Code,
                                      std::uint32_t LinkId, bool Compress) {
  std::int32_t appType = -1;
  return SendMSDataToClientByLinkIdNative(Stream, Code, LinkId, appType, Compress);
}

bool SendBinDataToClientByLink(std::string_view Data, std::int32_t Size, std::int16_t Code,
                               std::uint64_t link, bool Compress) {
  try {
    if (!SendsAllowed() || link == 0 || Size <= 0 || Data.empty()) return false;
    const std::size_t size = std::min(Data.size(), static_cast<std::size_t>(Size));
    return SendBin(TBytes(reinterpret_cast<const std::uint8_t*>(Data.data()), size), Code, link, Compress,
                   true);
  } catch (const std::exception& E) {
    KrnLogError("SendBinDataToClientByLink", E.what());
    return false;
  }
}

bool SendBinDataToClientByLink(const void* Data, std::int16_t Code, std::uint64_t link,
                               std::int32_t Size, bool Compress) {
  try {
    if (!SendsAllowed() || Data == nullptr || Size <= 0) return false;
    return SendBin(TBytes(static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size)), Code,
                   link, Compress, false);
  } catch (const std::exception& E) {
    KrnLogError("SendBinDataToClientByLink", E.what());
    return false;
  }
}

bool SendBinDataToClientByLink(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link,
                               bool Compress) {
  try {
    if (!SendsAllowed() || link == 0 || Stream.Bytes.empty()) return false;
    return SendBin(Stream.Bytes, Code, link, Compress, true);
  } catch (const std::exception& E) {
    KrnLogError("SendBinDataToClientByLink", E.what());
    return false;
  }
}

bool SendBufferDataToClientByLink(const void* Data, std::int32_t Size, std::int16_t Code,
                                  std::uint64_t link) {
  try {
    if (!SendsAllowed() || Size < 0 || (Data == nullptr && Size > 0)) return false;
    const TBytes body(static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size));
    return SendFrame(link, Code, Size, body, true) == 1;
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClientByLink", E.what());
    return false;
  }
}

void SendBufferDataToClientByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                   std::uint64_t link) {
  try {
    if (!SendsAllowed() || Size < 0 || (Data == nullptr && Size > 0)) return;
    const TBytes body(static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size));
    SendFrame(link, Code, Size, body, Code != kReplicatorTestCode);
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToClientByLink2", E.what());
  }
}

void SendStrDataToClientByLink(const std::string& Text, std::int16_t Code, std::uint64_t link) {
  try {
    if (Text.empty()) return;
    std::string bytes;
    if (!ToCodepageLossless(Text, bytes)) return;
    SendBufferDataToClientByLink2(bytes.data(), static_cast<std::int32_t>(bytes.size()), Code, link);
  } catch (const std::exception& E) {
    KrnLogError("SendStrDataToClientByLink", E.what());
  }
}

bool SendSmallBufferDataToClientByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                        std::uint64_t link, std::int32_t AppCode) {
  try {
    if (!KrnRunning.load() || AppCode == kWebServiceAppCode || Size > kSmallBufferLimit || Size < 0 ||
        (Data == nullptr && Size > 0))
      return false;
    if (serverhandle.load() == 0) return false;
    const TBytes body(static_cast<const std::uint8_t*>(Data), static_cast<std::size_t>(Size));
    if (AppCode == 0) return link != 0 && SendFrame(link, Code, Size, body, true) > 0;
    if (AppCode < 0) return false;
    bool sent = false;
    bool failed = false;
    WalkLinks([&](TLinkInfo& R) {
      if (R.LoadIsDisconnected() || R.appType != AppCode || R.LoadConnState() != lcsConEstablished)
        return true;
      if (SendFrame(R.link, Code, Size, body, true) > 0)
        sent = true;
      else
        failed = true;
      return true;
    });
    return sent && !failed;
  } catch (const std::exception& E) {
    KrnLogError("SendSmallBufferDataToClientByLink2", E.what());
    return false;
  }
}

void SendBufferDataToClientByLinkEx(const void* Data, std::int32_t Size, std::int32_t Code,
                                    std::uint64_t link) {
  try {
    if (!SendsAllowed() || Size < 0 || (Data == nullptr && Size > 0)) return;
    TOutMessage message(kWideFrameHeaderSize, static_cast<std::size_t>(Size));
    WriteWideFrameHeader(message.Data(), Code, Size);
    if (Size > 0) std::memcpy(message.Data() + kWideFrameHeaderSize, Data, static_cast<std::size_t>(Size));
    KrnServerSendMsg(link, message.Data(), message.Length(), true);
  } catch (...) {  // this form reports nothing
  }
}

std::int32_t SendBufferDataToServerByLink2(const void* Data, std::int32_t Size, std::int16_t Code,
                                           std::uint64_t link) {
  try {
    if (!KrnRunning.load() || link == 0) return -1;
    if (Size < 0 || static_cast<std::size_t>(Size) > kFixedBodyLimit || (Data == nullptr && Size > 0)) {
      KrnLogError("SendBufferDataToServerByLink2(\?\?\?\?\?\?\?)", "Size=" + std::to_string(Size));
      return -1;
    }
    TOutMessage message(kFrameHeaderSize, static_cast<std::size_t>(Size));
    WriteFrameHeader(message.Data(), Code, Size);
    if (Size > 0) std::memcpy(message.Data() + kFrameHeaderSize, Data, static_cast<std::size_t>(Size));
    return corra_lib::ClientSendMsg(link, message.Data(), static_cast<std::uint32_t>(message.Size()));
  } catch (const std::exception& E) {
    KrnLogError("SendBufferDataToServerByLink2(\?\?\?\?\?\?\?)", E.what());
    return -1;
  }
}

namespace {

std::int32_t SendToServer(std::uint64_t Link, std::int32_t Size, std::int16_t Code, const void* Data,
                          const char* Where) {
  try {
    if (!KrnRunning.load() || Link == 0) return -1;
    if (Size < 0 || static_cast<std::size_t>(Size) > kCorraMsgBufferSize || (Data == nullptr && Size > 0)) {
      KrnLogError(Where, "Size=" + std::to_string(Size));
      return -1;
    }
    thread_local auto message = std::make_unique<TCorraNetMessage>();
    message->kod = Code;
    message->len = Size;
    if (Size > 0) std::memcpy(message->buffer, Data, static_cast<std::size_t>(Size));
    message->link = Link;
    return ClientSendMsg2(Link, *message);
  } catch (const std::exception& E) {
    KrnLogError(Where, E.what());
    return -1;
  }
}

}  // namespace

std::int32_t SendBuf2Server(std::uint64_t link, std::int32_t Size, std::int16_t Code,
                            const std::uint8_t (&Block)[64001]) {
  return SendToServer(link, Size, Code, Block, "unit_krnNetStuff.SendBuf2Server");
}

std::int32_t SendBuf2Server(std::uint64_t link, std::int32_t Size, std::int16_t Code, const void* Data) {
  return SendToServer(link, Size, Code, Data, "unit_krnNetStuff.SendBuf2Server(buffer)");
}

std::int32_t SendMS2Server2(const TKrnMemoryStream& Stream, std::int16_t Code, std::uint64_t link) {
  try {
    if (link == 0 || Stream.Bytes.empty()) return -1;
    std::int32_t r = -1;
    std::size_t offset = 0;
    while (offset < Stream.Bytes.size()) {
      const std::size_t size = std::min(kDataPacketBlockSize, Stream.Bytes.size() - offset);
      r = SendBuf2Server(link, static_cast<std::int32_t>(size), Code, Stream.Bytes.data() + offset);
      offset += size;
      if (r <= 0) break;
    }
    return r;
  } catch (const std::exception& E) {
    KrnLogError("unit_krnNetStuff.SendMS2Server2", E.what());
    return -1;
  }
}

}  // namespace qardoa::krn
