#include "kernel/hardware/device_pump.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/device_channels.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

static_assert(sizeof(ravix_addr_t) == sizeof(addr_t));

namespace {

constexpr std::int32_t kSuspendedSleepMs = 500;
constexpr std::int32_t kWalkSleepMs = 1000;
constexpr std::int32_t kShortSleepAbove = 50;
constexpr double kQueueReportDays = 121.0 / 86400.0;
constexpr std::int32_t kChainCountShown = 23;
constexpr std::int32_t kReadedKeyRequest = 13;
constexpr std::size_t kKeyNoticeMinLen = 12;

std::mutex ExtractorLock;
TThreadPtr<TKrnRAVIXExtractor> ExtractorOwner;

std::string PumpPortText(std::uint64_t Port) { return std::to_string(Port); }

std::span<const std::uint8_t> RecordBytes(const TkrnDEVPacketHandler& Rec) {
  const std::int64_t len = std::clamp<std::int64_t>(Rec.DataLen, 0, kPumpBufferSize);
  return {Rec.data, static_cast<std::size_t>(len)};
}

// The node list "1.12.3." of an address, or its count when it cannot be one.
std::string DroppedAddressText(const addr_t& Addr) {
  if (Addr.size >= kChainCountShown) return Format("Длина цепочечного адреса=%d", static_cast<std::int32_t>(Addr.size));
  std::string text;
  for (std::size_t i = 0; i < Addr.size; ++i) text += Format("%d.", static_cast<std::int32_t>(Addr.address[i]));
  return text;
}

std::string NoticeAddressText(const addr_t& Addr) {
  if (Addr.size >= kChainCountShown) return Format("Длина цепочечного адреса=%d", static_cast<std::int32_t>(Addr.size));
  return KrnAddrToStr(Addr);
}

// The first least-loaded main device channel thread; null when there is none.
TKrnDEVMessageHandler* LeastLoadedDevThread() {
  TKrnDEVMessageHandler* best = nullptr;
  for (TKrnDEVMessageHandler* thread : KrnDevMsgHandlerList()) {
    if (thread == nullptr) continue;
    if (best == nullptr || thread->fRecordsInRavix.load() < best->fRecordsInRavix.load()) best = thread;
  }
  return best;
}

std::int32_t SafeMessageCount() {
  try {
    return RavixCalls().get_message_count();
  } catch (const std::exception& E) {
    KrnLogError("TKrnRAVIXExtractor.Execute(ravix_get_message_count()", E.what());
    return 0;
  }
}

}  // namespace

TDateTime RavixStampToDateTime(const ravix_stamp_t& Stamp) {
  const bool valid = Stamp.year >= 2013 && Stamp.month >= 1 && Stamp.month <= 12 && Stamp.day >= 1 &&
                     Stamp.day <= 31 && Stamp.hour <= 23 && Stamp.minute <= 59 && Stamp.second <= 59 &&
                     Stamp.hundredths <= 99;
  if (!valid) return 0;
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(Stamp.year, Stamp.month, Stamp.day, date)) return 0;
  if (!TryEncodeTime(Stamp.hour, Stamp.minute, Stamp.second, Stamp.hundredths * 10, time)) return 0;
  return date + time;
}

TRavixPump::TRavixPump(std::function<void(std::int32_t, bool)> Sleep, std::function<bool()> ExitNow)
    : fSleep(std::move(Sleep)), fExitNow(std::move(ExitNow)), fRec(std::make_unique<TkrnDEVPacketHandler>()) {
  fLastQueueReport = KrnNow();
}

bool TRavixPump::Cycle() {
  try {
    fExecPosition = 1;
    while (KrnDevMessagesStopped) {
      fWasSuspended = true;
      if (fExitNow()) return false;
      fSleep(kSuspendedSleepMs, false);
    }
    if (fWasSuspended) KrnLogInfo("TKrnRAVIXExtractor - Выгребаем оставшиеся сообщения...");
    fExecPosition = 2;
    if (KrnHwReinit && KrnHwReinitObjId <= 0) {
      KrnLogInfo("TKrnRAVIXExtractor - Ждем завершения переинициализации железа...");
      fSleep(kWalkSleepMs, false);
      fWasSuspended = false;
      return true;
    }
    fExecPosition = 3;
    ReadBatch();
    fExecPosition = 15;
    const std::int32_t count = SafeMessageCount();
    fSleep(0, count > kShortSleepAbove);
    fExecPosition = 16;
    const TDateTime now = KrnNow();
    if (now - fLastQueueReport >= kQueueReportDays) {
      if (count > 100) KrnLogInfo("Очередь ожидающих сообщений ravix.dll " + std::to_string(count));
      fLastQueueReport = now;
    }
  } catch (const std::exception& E) {
    KrnLogError("TKrnRAVIXExtractor.Execute(ExecPosition=" + std::to_string(fExecPosition) + ")", E.what());
  }
  fWasSuspended = false;
  return true;
}

void TRavixPump::ReadBatch() {
  TkrnDEVPacketHandler& rec = *fRec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  for (std::int32_t i = 0; i < kPumpBatchReads; ++i) {
    fExecPosition = 4;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr || cache->UpdateInProgress()) break;
    WriteDllLog("ravix get msg >>>");
    std::uint64_t link = 0;
    ravix_addr_t address{};
    ravix_stamp_t stamp{};
    std::uint32_t ip = 0;
    std::int32_t len = kPumpBufferSize;
    std::int32_t r = -999;
    try {
      r = RavixCalls().get_message_ex(&link, &address, bbuf.data(), &len, &stamp, &ip);
    } catch (...) {
      r = -999;
    }
    if (r != 0) {
      KrnRavixMsgsFlowing = 0;
      break;
    }
    fExecPosition = 5;
    const std::int64_t copied = std::clamp<std::int64_t>(len, 0, kPumpBufferSize);
    std::memcpy(rec.data, bbuf.data(), static_cast<std::size_t>(copied));
    WriteDllLog("ravix get msg  <<<");
    rec.Link = link;
    rec.ip = static_cast<std::int32_t>(ip);
    rec.ad.size = address.count;
    std::copy(std::begin(address.node), std::end(address.node), rec.ad.address.begin());
    rec.DataLen = copied;
    KrnRavixMsgsFlowing = 1;
    rec.ts = RavixStampToDateTime(stamp);
    rec.MHR.MsgDT = rec.ts;
    fExecPosition = 7;
    TKrnDEVMessageHandler* main = LeastLoadedDevThread();
    if (main == nullptr) KrnLogError("KrnDevMsgHandlerList(ERROR) -> ", "Не найден свободный трэд обработчик");
    fExecPosition = 8;
    WriteDllLog("ravix count >>>");
    fRecordsInRavix = SafeMessageCount();
    WriteDllLog("ravix count <<<");
    KrnRavixMsgCount = fRecordsInRavix;
    try {
      RouteMessage(*cache, main, len);
    } catch (const std::exception& E) {
      KrnLogError("TKrnRAVIXExtractor.Execute(1)", E.what());
    }
  }
}

void TRavixPump::RouteMessage(TkrnObjCh& Cache, TKrnDEVMessageHandler* MainThread, std::int64_t ReportedLen) {
  TkrnDEVPacketHandler& rec = *fRec;
  fExecPosition = 9;
  std::int32_t bss = Cache.Get_BssServerId(static_cast<std::int64_t>(rec.Link), {});
  if (bss < 0) bss = Cache.Get_BSSServerIdByIP(rec.ip, {});
  rec.MHR.ComDevId = bss;
  fExecPosition = 10;
  const PKrnConfigTreeNodeRec2 live = bss > 0 ? Cache.Get_ObjectById(bss, {}) : nullptr;
  if (live == nullptr) bss = -1;
  if (bss <= 0 || ReportedLen <= 0) return Drop(Cache, bss, ReportedLen);
  fExecPosition = 11;
  const TKrnObjNode server = *live;
  rec.MHR.ComDevType = server.objType;
  rec.MHR.ComDevSubtype = server.ObjSubtype;
  rec.MHR.hwConnectType = static_cast<std::uint8_t>(server.ObjInfo.BsConnectType & 0xFF);
  rec.MHR.cust_id = server.cust_id;
  rec.MHR.Cust_CurrentXoId = -1;
  rec.MHR.Cust_CurrentXoNum = -1;
  fExecPosition = 12;
  if (server.objType == 156 && server.ObjSubtype == 34) return RouteNetnode(server, ReportedLen);
  if (IsTrackerSubtype8to14(server.objType, server.ObjSubtype)) return RouteTracker(Cache, server);
  RouteMain(Cache, server, MainThread);
}

void TRavixPump::Drop(TkrnObjCh& Cache, std::int32_t Bss, std::int64_t ReportedLen) {
  TkrnDEVPacketHandler& rec = *fRec;
  ++fBadRecvdMessageCount;
  std::string text = Bss <= 0 ? "Dev Extractor: Get_BssServerId(" + PumpPortText(rec.Link) + ")<0"
                              : "Dev Extractor: DataLen<=0(" + PumpPortText(rec.Link) + ")";
  if (Bss <= 0) rec.MHR.ComDevId = -1;
  text += "[" + DroppedAddressText(rec.ad) + "]";
  const std::span<const std::uint8_t> bytes =
      ReportedLen > 0 ? RecordBytes(rec) : std::span<const std::uint8_t>{};
  const std::string line = PadStrToLen(text, 50, '_', true) + " msg: " + BufToHexStrSep(bytes, ' ') +
                           " kc.count=" + std::to_string(Cache.Store().Count());
  WriteDevLog(line, static_cast<std::uint32_t>(rec.ip));
  KrnLogError(line, "");
}

void TRavixPump::NotFound(TkrnObjCh& Cache, std::int32_t Bss) {
  TkrnDEVPacketHandler& rec = *fRec;
  const std::string label = Bss > 0 ? Cache.Get_LabelByObjId(Bss) : std::string("Неизвестное устройство");
  const std::string name = NoticeAddressText(rec.ad) + label;
  const std::span<const std::uint8_t> bytes = RecordBytes(rec);
  WriteDevLog(PadStrToLen(name, 30, '_', true) + " msg: " + BufToHexStrSep(bytes, ' '),
              static_cast<std::uint32_t>(rec.ip));
  SendDebugInfoToClients2(bytes.data(), static_cast<std::int32_t>(bytes.size()), name, false, false);
}

void TRavixPump::RouteNetnode(const TKrnObjNode& Server, std::int64_t ReportedLen) {
  TKrnNetnodeMessageHandler* netnode = KrnNetnodeMsgHandler.load();
  if (netnode == nullptr) return;
  if (ReportedLen > kPumpBufferSize) {
    KrnLogError("\"" + Server.GetLABEL_() + "\"", "Слишком большой размер пакета(" + std::to_string(ReportedLen) + ")!");
    return;
  }
  const TkrnDEVPacketHandler& rec = *fRec;
  auto packet = std::make_unique<TkrnNetnodePacketHandlerRec>();
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->ComDevId = Server.id;
  packet->ChainAdr = rec.ad;
  packet->MsgDT = rec.ts;
  const std::span<const std::uint8_t> bytes = RecordBytes(rec);
  packet->DataLen = static_cast<std::int32_t>(bytes.size());
  std::memcpy(packet->data, bytes.data(), bytes.size());
  netnode->AddNetnodeMsg(*packet);
}

void TRavixPump::RouteTracker(TkrnObjCh& Cache, const TKrnObjNode& Server) {
  TkrnDEVPacketHandler& rec = *fRec;
  const THwSwitches& sw = HwSwitches();
  switch (Server.ObjSubtype) {
    case 9:
      if (!sw.InitSarnix) return;
      if (SarnixMsgHandler.load() == nullptr) InitSarnixMsgHandler2();
      if (TSarnixMsgHandler* sarnix = SarnixMsgHandler.load()) sarnix->AddMsgByRavixPack(rec);
      return;
    case 8: {
      if (!sw.InitGSM) return;
      if (ThruGSMMsgHandler.load() == nullptr) InitGSMMsgHandler2();
      TGSMMsgHandler* gsm = ThruGSMMsgHandler.load();
      if (gsm == nullptr) return;
      auto packet = std::make_unique<TGSMPacketHandler>();
      std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
      const std::span<const std::uint8_t> bytes = RecordBytes(rec);
      const std::size_t count = std::min(bytes.size(), sizeof packet->data);
      packet->ptype = 99;
      std::memcpy(packet->data, bytes.data(), count);
      packet->len = static_cast<std::uint16_t>(count);
      packet->ServiceId = -1;
      packet->MHR = rec.MHR;
      if (count > 0) packet->GsmMsgType = packet->data[0];
      std::int32_t okId = 0;
      if (Cache.Get_DevOk_IdByBssIdAndChainAddress(rec.MHR.ComDevId, rec.ad, okId, {}) != 0) return NotFound(Cache, rec.MHR.ComDevId);
      packet->MHR.OK_id = okId;
      gsm->AddMsgFromRavix(*packet);
      return;
    }
    case 12:
    case 13: {
      if (!(Server.ObjSubtype == 12 ? sw.InitVelkor.load() : sw.InitGPS.load())) return;
      if (KrnGPSMsgHandler.load() == nullptr) InitKrnGPSMsgHandler();
      TKrnGPSMessageHandler* gps = KrnGPSMsgHandler.load();
      if (gps == nullptr) return;
      if (Server.ObjSubtype == 13 && rec.DataLen > 0 && rec.data[0] == 0) {
        if (rec.DataLen < 2) {
          ++fBadRecvdMessageCount;
          KrnLogError("TKrnRAVIXExtractor", "Dev Extractor: DataLen<2(" + PumpPortText(rec.Link) + ")");
          return;
        }
        std::memmove(rec.data, rec.data + 2, static_cast<std::size_t>(rec.DataLen - 2));
        rec.DataLen -= 2;
      }
      gps->AddMsgByRavix(Server.ObjSubtype == 12 ? 101 : 100, rec);
      return;
    }
    case 10:
    case 14: {
      if (!sw.InitMixor) return;
      if (MixorMsgHandler.load() == nullptr) InitMixorMsgHandler2();
      TMixorMsgHandler* mixor = MixorMsgHandler.load();
      if (mixor == nullptr) return;
      if (Server.ObjSubtype == 14 && rec.ts != 0) {
        rec.ts = UTCToLocalTime(rec.ts);
        rec.MHR.MsgDT = rec.ts;
      }
      mixor->AddMsgFromRavix(rec);
      return;
    }
    default:
      return;
  }
}

void TRavixPump::RouteMain(TkrnObjCh& Cache, const TKrnObjNode& Server, TKrnDEVMessageHandler* MainThread) {
  TkrnDEVPacketHandler& rec = *fRec;
  if (MainThread == nullptr) return;
  const std::uint8_t first = rec.data[0];
  if (first == 0x20 || first == 0x50) {
    MainThread->AddRavixMsg(rec);
    return;
  }
  if (Server.ObjSubtype == 7 && Server.ObjInfo.BsConnectType == 23) {
    const std::span<const std::uint8_t> bytes = RecordBytes(rec);
    if (bytes.size() < 2 || bytes[0] != 1 || bytes[1] != 3) return;
    if (bytes.size() < kKeyNoticeMinLen) {
      ++fBadRecvdMessageCount;
      KrnLogError("TKrnRAVIXExtractor", "Dev Extractor: READED_KEY DataLen=" + std::to_string(bytes.size()) + "(" +
                                            PumpPortText(rec.Link) + ")");
      return;
    }
    const std::string name = NoticeAddressText(rec.ad) + Server.GetLABEL_();
    WriteDevLog(PadStrToLen(name, 30, '_', true) + " msg: " + BufToHexStrSep(bytes, ' '),
                static_cast<std::uint32_t>(rec.ip));
    KrnQueueQueryByCode("<READED_KEY><DevId>" + std::to_string(Server.id) + "</DevId><CustId>" +
                            std::to_string(rec.MHR.cust_id) + "</CustId><Key>" +
                            BufToHexStrSep(bytes.subspan(6, 6), ' ') + "</Key></READED_KEY>",
                        kReadedKeyRequest, 0);
    return;
  }
  std::int32_t okId = 0;
  if (Cache.Get_DevOk_IdByBssIdAndChainAddress(Server.id, rec.ad, okId, {}) != 0) return NotFound(Cache, Server.id);
  rec.MHR.OK_id = okId;
  MainThread->AddRavixMsg(rec);
}

TKrnRAVIXExtractor::TKrnRAVIXExtractor(void* AOwner)
    : TGlobalThreadNotBD(AOwner, "TKrnRAVIXExtractor"),
      fPump([this](std::int32_t Ms, bool Short) { DoSleep(Short, Ms); }, [this] { return ExitFromOurThread(); }) {}

TKrnRAVIXExtractor::~TKrnRAVIXExtractor() = default;

void TKrnRAVIXExtractor::Execute() {
  while (!Terminated()) {
    if (!fPump.Cycle()) return;
    SetExecPosition(fPump.ExecPosition());
  }
}

void InitKrnRAVIXExtractor(void*) {
  try {
    std::lock_guard lock(ExtractorLock);
    if (ExtractorOwner) return;
    ExtractorOwner = TThread::Create<TKrnRAVIXExtractor>(nullptr);
  } catch (const std::exception& E) {
    KrnLogError("InitKrnRAVIXExtractor", E.what());
  }
}

void DoneKrnRAVIXExtractor() {
  TThreadPtr<TKrnRAVIXExtractor> owner;
  {
    std::lock_guard lock(ExtractorLock);
    owner = std::move(ExtractorOwner);
  }
  try {
    owner.reset();
  } catch (const std::exception& E) {
    KrnLogError("TKrnRAVIXExtractor.Destroy", E.what());
  }
}

bool KrnRAVIXExtractorRuns() {
  std::lock_guard lock(ExtractorLock);
  return static_cast<bool>(ExtractorOwner);
}

}  // namespace qardoa::krn
