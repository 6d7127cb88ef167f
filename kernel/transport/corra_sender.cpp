#include "kernel/transport/corra_sender.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>

#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/base/sync.h"
#include "framework/text/conversions.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_frames.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"
#include "kernel/webclient/wardex_api2.h"

namespace qardoa::krn {

std::atomic<std::int32_t> CorraSenderQueueCount{0};

namespace {

// Items waiting in the ring before the pass sleeps only 1 ms.
constexpr std::int32_t kSenderBusyQueue = 24;

bool IsStrictCode(std::int32_t Code) { return Code == 4 || Code == 24 || Code == 25; }

// The duty workstations receive only once established.
bool PassesStrictRule(const TLinkInfo& R) {
  return !IsStrictCode(R.appType) || R.LoadConnState() == lcsConEstablished;
}

bool IsStatePacketCode(std::int32_t Code) {
  switch (Code) {
    case 4: case 6: case 12: case 15: case 24: case 25: case 26: case 29: case 30: case 99: case 155:
      return true;
    default:
      return false;
  }
}

bool IsNoTerminalLink(std::uint64_t Link) {
  return Link == 0 || Link == ~std::uint64_t{0} || Link == 0xFFFFFFFFu;
}

// [Code][Size][Data] in the thread's 64 KB buffer; none when it does not fit.
std::span<const std::uint8_t> SenderFrame(std::int32_t Code, std::int32_t Size, const std::uint8_t* Data) {
  thread_local std::array<std::uint8_t, kSenderFrameBuffer> buffer;
  if (Size < 0 || Size + static_cast<std::int32_t>(kFrameHeaderSize) > kSenderFrameBuffer) return {};
  WriteFrameHeader(buffer.data(), static_cast<std::int16_t>(Code & 0xFFFF), Size);
  if (Size > 0 && Data != nullptr) std::memcpy(buffer.data() + kFrameHeaderSize, Data, static_cast<std::size_t>(Size));
  return {buffer.data(), static_cast<std::size_t>(Size) + kFrameHeaderSize};
}

// The frame to every link Chosen picks; a failure is logged with its index and the others
// are still served. True when no send failed.
template <class Pick>
bool SendFrameToLinks(std::int32_t Code, std::int32_t Size, const std::uint8_t* Data, Pick&& Chosen) {
  if (!KrnRunning.load()) return false;
  const std::span<const std::uint8_t> frame = SenderFrame(Code, Size, Data);
  if (frame.empty()) return false;
  bool ok = true;
  std::int32_t index = 0;
  WalkLinks([&](TLinkInfo& R) {
    const std::int32_t i = index++;
    try {
      if (R.LoadIsDisconnected() || !Chosen(R)) return true;
      const std::int32_t r = KrnServerSendMsg(R.link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
      if (r <= 0) {
        ok = false;
        KrnLogError("KZS.SendBinDataToClientsByApCode(idx=" + std::to_string(i) + ")",
                    "Код ошибки=" + std::to_string(r));
      }
    } catch (const std::exception& E) {
      ok = false;
      KrnLogError("KZS.SendBinDataToClientsByApCode(idx=" + std::to_string(i) + ")", E.what());
    }
    return true;
  });
  return ok;
}

template <class Pick>
void SendXmlToLinks(const std::string& Text, const char* Where, Pick&& Chosen) {
  std::vector<std::uint8_t> frame;
  if (XmlFrameForClients(Text, frame) != TXmlFrameResult::Ok) {
    KrnLogError(Where, "ConvertError(\"" + Text + "\")");
    return;
  }
  std::int32_t index = 0;
  WalkLinks([&](TLinkInfo& R) {
    const std::int32_t i = index++;
    try {
      if (!R.LoadIsDisconnected() && PassesStrictRule(R) && Chosen(R))
        KrnServerSendMsg(R.link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
    } catch (const std::exception& E) {
      KrnLogError(std::string(Where) + "(idx=" + std::to_string(i) + ")", E.what());
    }
    return true;
  });
}

std::mutex SenderLock;

// Made after the process root, so that a sender still held at exit is destroyed while the
// root's names, which its last log lines use, still exist.
std::shared_ptr<TKrnCorraSender>& SenderSlot() {
  static const bool rootFirst = (static_cast<void>(AppName()), true);
  static std::shared_ptr<TKrnCorraSender> slot;
  static_cast<void>(rootFirst);
  return slot;
}

}  // namespace

TKrnCorraSender::TKrnCorraSender(void* AOwner) : TGlobalThreadNotBD(AOwner, "TKrnCorraSender") {
  timeSendSoundEvent = KrnNow();
}

TKrnCorraSender::~TKrnCorraSender() {
  try {
    // The thread has ended: nothing else takes from the ring now.
    if (const std::int32_t left = GetGTMsgBufferCount(); left > 0)
      KrnLogError("TKrnCorraSender.Destroy", "CorraListMSG.Count=" + std::to_string(left));
    void* raw = nullptr;
    while (GetGTMsgFromBuffer(raw)) std::unique_ptr<TkrnCorraMSGStruct>(static_cast<TkrnCorraMSGStruct*>(raw));
    DeferredList.clear();
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.Destroy", E.what());
  }
}

void TKrnCorraSender::SetClock(TClock Clock) {
  std::lock_guard lock(fClockLock);
  fClock = std::move(Clock);
}

TDateTime TKrnCorraSender::ClockNow() const {
  std::lock_guard lock(fClockLock);
  return fClock ? fClock() : KrnNow();
}

bool TKrnCorraSender::Put(std::unique_ptr<TkrnCorraMSGStruct> Item, const char* Where) {
  try {
    if (!KrnRunning.load()) return false;
    void* raw = Item.get();
    if (!PutGTMsgOntoBuffer(raw)) return false;
    Item.release();
    return true;
  } catch (const std::exception& E) {
    KrnLogError(Where, E.what());
    return false;
  }
}

bool TKrnCorraSender::PushMSG(std::int32_t acCode, std::uint64_t Link, std::int32_t OP_id, const std::string& XML,
                              std::uint8_t InDebug, std::int32_t Delay) {
  try {
    if (!KrnRunning.load()) return false;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->acCode = acCode;
    item->Link = Link;
    item->OP_id = OP_id;
    item->cust_id = -1;
    item->Mode = 0;
    item->uXML = XML;
    item->InDebug = InDebug;
    item->Delay = Delay;
    if (Delay > 0) {
      // The delay is taken as seconds and milliseconds of one minute at most.
      if (Delay >= kSenderMaxDelayMs) {
        KrnLogError("TKrnCorraSender.PushMSG", "Invalid argument to time encode (Delay=" + std::to_string(Delay) + ")");
        return false;
      }
      item->MsgSendDT = IncMilliSecond(ClockNow(), Delay);
    }
    return Put(std::move(item), "TKrnCorraSender.PushMSG");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushMSG", E.what());
    return false;
  }
}

bool TKrnCorraSender::PushMSG2(std::int32_t acCode, std::uint64_t Link, std::int32_t OP_id, std::int32_t cust_id,
                               std::int32_t param1, std::int16_t CrrCode) {
  try {
    if (!KrnRunning.load()) return false;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->acCode = acCode;
    item->Link = Link;
    item->OP_id = OP_id;
    item->cust_id = cust_id;
    item->param1 = param1;
    item->CrrCode = CrrCode;
    return Put(std::move(item), "TKrnCorraSender.PushMSG2");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushMSG2", E.what());
    return false;
  }
}

bool TKrnCorraSender::PushTermData(const std::string& XML, std::uint64_t Link, bool Balance) {
  try {
    if (!KrnRunning.load()) return false;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->Link = Link;
    item->CrrCode = kTerminalMessageCode;
    item->Mode = Balance ? kSenderModeTerminal | kSenderModeBalance : kSenderModeTerminal;
    item->uXML = XML;
    return Put(std::move(item), "TKrnCorraSender.PushTermData");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushTermData", E.what());
    return false;
  }
}

bool TKrnCorraSender::PushBinData(std::int32_t acCode, std::uint64_t Link, std::int32_t Mode, std::int32_t DataSize,
                                  std::int16_t CrrCode, const void* Data) {
  try {
    if (!KrnRunning.load() || DataSize < 0 || (Data == nullptr && DataSize > 0)) return false;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->acCode = acCode;
    item->Link = Link;
    item->CrrCode = CrrCode;
    item->Mode = Mode | kSenderModeBinary;
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    item->pbuf.assign(bytes, bytes + DataSize);
    return Put(std::move(item), "TKrnCorraSender.PushBinData");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushBinData", E.what());
    return false;
  }
}

bool TKrnCorraSender::PushMSData(const TKrnMemoryStream* Stream, std::int32_t CrrCode, std::uint64_t Link,
                                 const std::string& EndXML, std::int64_t SizeLimit) {
  try {
    if (!KrnRunning.load() || Stream == nullptr) return false;
    const auto whole = static_cast<std::int64_t>(Stream->Bytes.size());
    const std::int64_t size = SizeLimit > 0 && SizeLimit < whole ? SizeLimit : whole;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->Link = Link;
    item->CrrCode = CrrCode;
    item->Mode = kSenderModeStateSet | kSenderModeData;
    item->pbuf.assign(Stream->Bytes.begin(), Stream->Bytes.begin() + size);
    item->uXML = EndXML;
    return Put(std::move(item), "TKrnCorraSender.PushBinData");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushBinData", E.what());
    return false;
  }
}

bool TKrnCorraSender::PushMSDataByAcCode2(const TKrnMemoryStream* Stream, std::int32_t CrrCode,
                                          const std::string& EndXML, std::int32_t acCode, std::int64_t SizeLimit) {
  if (!KrnRunning.load()) return false;
  std::int32_t index = 0;
  WalkLinks([&](TLinkInfo& R) {
    const std::int32_t i = index++;
    try {
      if (!R.LoadIsDisconnected() && R.appType == acCode && PassesStrictRule(R))
        PushMSData(Stream, CrrCode, R.link, EndXML, SizeLimit);
    } catch (const std::exception& E) {
      KrnLogError("KZS.PushMSDataByAcCode2(idx=" + std::to_string(i) + ")", E.what());
    }
    return true;
  });
  return true;
}

bool TKrnCorraSender::PushMSData3(const std::string& Text, std::int32_t CrrCode, std::uint64_t Link,
                                  const std::string& EndXML) {
  try {
    if (!KrnRunning.load() || Text.empty()) return false;
    std::string bytes;
    TryStrToCodepage(Text, bytes, false);
    std::unique_ptr<TKrnMemoryStream> block;
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!Compress2(raw, block, true) || !block) return false;
    auto item = std::make_unique<TkrnCorraMSGStruct>();
    item->Link = Link;
    item->CrrCode = CrrCode;
    item->Mode = kSenderModeData | kSenderModeCompressed;
    item->pbuf = std::move(block->Bytes);
    item->uXML = EndXML;
    return Put(std::move(item), "TKrnCorraSender.PushBinData");
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.PushBinData", E.what());
    return false;
  }
}

std::unique_ptr<TkrnCorraMSGStruct> TKrnCorraSender::NextItem(TDateTime PassStart) {
  for (auto it = DeferredList.begin(); it != DeferredList.end(); ++it) {
    if ((*it)->MsgSendDT > PassStart) continue;
    std::unique_ptr<TkrnCorraMSGStruct> item = std::move(*it);
    DeferredList.erase(it);
    return item;
  }
  void* raw = nullptr;
  if (!GetGTMsgFromBuffer(raw)) return nullptr;
  return std::unique_ptr<TkrnCorraMSGStruct>(static_cast<TkrnCorraMSGStruct*>(raw));
}

void TKrnCorraSender::Execute() {
  fLongDelay.store(100);
  fShortDelay.store(1);
  while (!Terminated() && !ExitFromOurThread()) {
    SetExecPosition(0);
    const TDateTime passStart = ClockNow();
    for (std::int32_t budget = kSenderItemsPerPass; budget > 0;) {
      std::unique_ptr<TkrnCorraMSGStruct> item = NextItem(passStart);
      if (!item) break;
      if (ExitFromOurThread()) return;
      --budget;
      SetExecPosition(1);
      if (item->Delay > 0 && item->MsgSendDT > ClockNow()) {
        SetExecPosition(3);
        DeferredList.push_back(std::move(item));
        continue;
      }
      SendItem(*item);
      try {
        SetExecPosition(40);
        item.reset();
      } catch (const std::exception& E) {
        KrnLogError("TKrnCorraSender.Execute($80)", E.what());
      }
      CorraSenderQueueCount.store(GetGTMsgBufferCount());
    }
    const std::int32_t waiting = GetGTMsgBufferCount();
    CorraSenderQueueCount.store(waiting);
    SetExecPosition(43);
    fPasses.fetch_add(1);
    DoSleep(waiting > kSenderBusyQueue, 0);
    if (MilliSecondsBetween(ClockNow(), timeSendSoundEvent) < kSenderSoundPeriodMs) continue;
    SoundStep();
    timeSendSoundEvent = ClockNow();
    SetExecPosition(57);
  }
}

void TKrnCorraSender::SendItem(TkrnCorraMSGStruct& Item) {
  try {
    if ((Item.Mode & kSenderModeBinary) != 0) {
      SendBinaryItem(Item);
    } else if ((Item.Mode & (kSenderModeData | kSenderModeCompressed)) != 0) {
      SendDataItem(Item);
    } else {
      SendXmlItem(Item);
    }
  } catch (const std::exception& E) {
    KrnLogError((Item.Mode & (kSenderModeData | kSenderModeCompressed)) != 0 ? "TKrnCorraSender.Execute($4)"
                                                                             : "TKrnCorraSender.Execute",
                E.what());
  }
}

void TKrnCorraSender::SendBinaryItem(const TkrnCorraMSGStruct& Item) {
  SetExecPosition(10);
  const auto size = static_cast<std::int32_t>(Item.pbuf.size());
  if (Item.Link != 0) {
    SetExecPosition(11);
    SendBinDataToClientByLink(Item.Link, Item.CrrCode, size, Item.pbuf.data());
    return;
  }
  if (Item.acCode >= 1) {
    SetExecPosition(12);
    SendBinDataToClientsByApCode(Item.acCode, Item.CrrCode, size, Item.pbuf.data());
    return;
  }
  if (Item.CrrCode == kUpdateStatesPacketCode) {
    SetExecPosition(13);
    WardexAPI_2::NotyState("krn_thruStateUpdater", Item.pbuf.data());
  }
  SetExecPosition(14);
  SendBinDataToAllClients(Item.Mode, Item.CrrCode, size, Item.pbuf.data());
}

void TKrnCorraSender::SendDataItem(const TkrnCorraMSGStruct& Item) {
  const bool compress = (Item.Mode & kSenderModeCompressed) == 0;
  const auto size = static_cast<std::int32_t>(Item.pbuf.size());
  const auto code = static_cast<std::int16_t>(Item.CrrCode);
  if (!Item.uXML.empty()) {
    if (Item.Link != 0) {
      SetExecPosition(22);
      SendBufMSDataToClientByLink(Item.pbuf.data(), size, code, Item.Link, Item.uXML, compress);
    } else {
      SetExecPosition(23);
      SendBufMSDataToClientsZ(Item.pbuf.data(), size, code, Item.uXML, false, compress);
    }
    return;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(Item.pbuf.data()), Item.pbuf.size());
  if (Item.Link != 0) {
    SetExecPosition(20);
    krn::SendBinDataToClientByLink(bytes, size, code, Item.Link, compress);
  } else {
    SetExecPosition(21);
    SendBinDataToClients2(Item.pbuf.data(), size, code, compress);
  }
}

void TKrnCorraSender::SendXmlItem(const TkrnCorraMSGStruct& Item) {
  SetExecPosition(25);
  if ((Item.Mode & kSenderModeTerminal) != 0) {
    SendTerminalItem(Item);
    return;
  }
  // A notice item without a body has nothing to send.
  if (Item.uXML.empty()) return;
  if (Item.Link != 0) {
    SetExecPosition(30);
    SendXmlDataToClientByLink(Item.uXML, Item.Link, false);
  } else if (Item.OP_id != -1) {
    SetExecPosition(31);
    SendXmlDataToClientsByOperator2(Item.uXML, Item.OP_id);
  } else if (Item.acCode != -1) {
    SetExecPosition(33);
    SendXmlDataToClientsByAcCode2(Item.uXML, Item.acCode);
  } else {
    SetExecPosition(34);
    SendXmlDataToClients2(Item.uXML, false);
  }
}

void TKrnCorraSender::SendTerminalItem(const TkrnCorraMSGStruct& Item) {
  std::string bytes;
  if (!TryStrToCodepage(Item.uXML, bytes, false))
    KrnLogError("TKrnCorraSender.Execute", "ConvertError(\"" + Item.uXML + "\")");
  const auto size = static_cast<std::int32_t>(bytes.size());
  const auto code = static_cast<std::int16_t>(Item.CrrCode);
  if (!IsNoTerminalLink(Item.Link)) {
    SetExecPosition(26);
    SendBufferDataToClientByLink2(bytes.data(), size, code, Item.Link);
  }
  SetExecPosition(27);
  std::vector<std::uint64_t> terminals;
  GetRarmTermList(terminals);
  for (const std::uint64_t terminal : terminals) {
    if (terminal == Item.Link) continue;
    SetExecPosition(28);
    if ((Item.Mode & kSenderModeBalance) != 0)
      SendBufferDataToClientByLink2(bytes.data(), size, kTerminalBalanceCode, terminal);
    SendBufferDataToClientByLink2(bytes.data(), size, code, terminal);
  }
}

void TKrnCorraSender::SoundStep() {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || cache->SpisokSndEvent_CountRec() == 0) return;
  SetExecPosition(50);
  // One read hold across the scan, so the records stay listed while they are read.
  SyncReadGuard guard(LinkRegistrySync());
  std::vector<TLinkInfo*> links;
  WalkLinks([&](TLinkInfo& R) {
    links.push_back(&R);
    return true;
  });
  for (std::size_t i = 0; i < links.size() && KrnRunning.load(); ++i) {
    const TLinkInfo& R = *links[i];
    SetExecPosition(51);
    if (R.LoadIsDisconnected() || !IsStrictCode(R.appType) || R.LoadConnState() != lcsConEstablished) continue;
    SetExecPosition(52);
    T2IA pairs;
    if (cache->SpisokSndEvent_GetInfoRec(R.LoadOp_Id(), R.appType, pairs) <= 0 || pairs.empty()) continue;
    std::vector<std::uint8_t> buffer;
    for (auto it = pairs.rbegin(); it != pairs.rend() && buffer.size() / 8 < kSoundPairsLimit; ++it) {
      const std::int32_t values[2] = {it->I0, it->I1};
      const auto* p = reinterpret_cast<const std::uint8_t*>(values);
      buffer.insert(buffer.end(), p, p + sizeof values);
    }
    const auto size = static_cast<std::int32_t>(buffer.size());
    SetExecPosition(54);
    PushBinData(R.appType, R.link, 0, size, kSoundByEventCode, buffer.data());
    for (std::size_t j = i + 1; j < links.size(); ++j) {
      const TLinkInfo& other = *links[j];
      if (other.LoadIsDisconnected() || other.appType != R.appType || other.LoadOp_Id() != R.LoadOp_Id() ||
          other.LoadConnState() != lcsConEstablished)
        continue;
      SetExecPosition(55);
      PushBinData(other.appType, other.link, 0, size, kSoundByEventCode, buffer.data());
    }
  }
}

bool TKrnCorraSender::SendBinDataToClientByLink(std::uint64_t Link, std::int32_t Code, std::int32_t Size,
                                                const std::uint8_t* Data) {
  try {
    if (!KrnRunning.load()) return false;
    const std::span<const std::uint8_t> frame = SenderFrame(Code, Size, Data);
    if (frame.empty()) return false;
    return KrnServerSendMsg(Link, frame.data(), static_cast<std::int32_t>(frame.size()), true) > 0;
  } catch (const std::exception& E) {
    KrnLogError("TKrnCorraSender.SendBinDataToClientByLink", E.what());
    return false;
  }
}

bool TKrnCorraSender::SendBinDataToClientsByApCode(std::int32_t acCode, std::int32_t Code, std::int32_t Size,
                                                   const std::uint8_t* Data) {
  return SendFrameToLinks(Code, Size, Data, [&](const TLinkInfo& R) { return R.appType == acCode; });
}

bool SendBinDataToAllClients(std::int32_t Mode, std::int32_t Code, std::int32_t Size, const std::uint8_t* Data) {
  const bool stateSet = (Mode & kSenderModeStateSet) != 0;
  return SendFrameToLinks(Code, Size, Data, [&](const TLinkInfo& R) { return !stateSet || IsStatePacketCode(R.appType); });
}

void TKrnCorraSender::SendXmlDataToClientsByOperator2(const std::string& Text, std::int32_t OP_id) {
  SendXmlToLinks(Text, "KZS.SendXmlDataToClientsByOperator2",
                 [&](const TLinkInfo& R) { return R.LoadOp_Id() == OP_id; });
}

void TKrnCorraSender::SendXmlDataToClientsByAcCode2(const std::string& Text, std::int32_t acCode) {
  SendXmlToLinks(Text, "KZS.SendXmlDataToClientsByAcCode2", [&](const TLinkInfo& R) { return R.appType == acCode; });
}

void IniTKrnCorraSender(void* AOwner) {
  try {
    std::lock_guard lock(SenderLock);
    if (SenderSlot()) return;
    TThreadPtr<TKrnCorraSender> thread = TThread::Create<TKrnCorraSender>(AOwner);
    SenderSlot() = std::shared_ptr<TKrnCorraSender>(thread.release(), TThreadDeleter{});
  } catch (const std::exception& E) {
    KrnLogError("IniTKrnCorraSender", E.what());
  }
}

void DoneKrnCorraSender() {
  std::shared_ptr<TKrnCorraSender> last;
  {
    std::lock_guard lock(SenderLock);
    last = std::move(SenderSlot());
  }
  if (last) last->Terminate();
}

std::shared_ptr<TKrnCorraSender> KrnCorraSender() {
  std::lock_guard lock(SenderLock);
  return SenderSlot();
}

}  // namespace qardoa::krn
