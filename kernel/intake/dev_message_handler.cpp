#include "kernel/intake/dev_message_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/db_server_host.h"
#include "kernel/globals/device_intake_flags.h"
#include "kernel/globals/device_traffic.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/mediator_threads.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kOneMinute = 1.0 / 1440;

const TDM_44& UnusedMainModule() {
  static const TDM_44 module("", "", "", "TKrnDEVMessageHandler");
  return module;
}

std::unique_ptr<TDM_44> NoModule(void*, const std::string&, const std::string&, const std::string&,
                                 const std::string&) {
  return nullptr;
}

void FreeQueued(void* Item) { delete static_cast<TQueuedDevMessage*>(Item); }

std::int64_t BatchMilliseconds(TDateTime From, TDateTime To) {
  const std::int64_t ms = MilliSecondsBetween(To, From);
  return ms < 0 ? 0 : ms;
}

}  // namespace

TKrnDEVMessageHandler::TKrnDEVMessageHandler(const TDM_44& maindb, void* AOwner, std::int32_t idx,
                                             TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, "TKrnDEVMessageHandler_" + std::to_string(idx), std::move(Factory)),
      fThreadName("TKrnDEVMessageHandler_" + std::to_string(idx)) {}

TKrnDEVMessageHandler::TKrnDEVMessageHandler()
    : TGlobalThread(UnusedMainModule(), nullptr, "TKrnDEVMessageHandler", &NoModule),
      fThreadName("TKrnDEVMessageHandler") {}

TKrnDEVMessageHandler::~TKrnDEVMessageHandler() {
  try {
    const std::int32_t waiting = GetGTMsgBufferCount();
    if (waiting > 0) KrnLogError(fThreadName, "Необработанных сообщений - " + std::to_string(waiting));
    void* item = nullptr;
    while (GetGTMsgFromBuffer(item)) FreeQueued(item);
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.Destroy", e.what());
  }
}

bool TKrnDEVMessageHandler::AddRavixMsg(const TkrnDEVPacketHandler& fDPH) {
  try {
    auto copy = std::make_unique<TQueuedDevMessage>();
    copy->Link = fDPH.Link;
    copy->ts = fDPH.ts;
    copy->port = fDPH.port;
    copy->ip = fDPH.ip;
    copy->mockery = fDPH.mockery;
    copy->DataLen = fDPH.DataLen;
    copy->Number = fDPH.Number;
    copy->ad = fDPH.ad;
    copy->len = fDPH.len;
    copy->ptype = fDPH.ptype;
    copy->CODE = fDPH.CODE;
    copy->sess = fDPH.sess;
    copy->sended = fDPH.sended;
    copy->nreply = fDPH.nreply;
    copy->flgnum = fDPH.flgnum;
    copy->flgvalue = fDPH.flgvalue;
    copy->MHR = fDPH.MHR;
    if (fDPH.AuxBuf != nullptr && fDPH.DataLen > kMaxDecodedLen) {
      // The copy never shares the caller's block.
      const auto size = static_cast<std::size_t>(fDPH.DataLen);
      copy->AuxBuf = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      std::memcpy(copy->AuxBuf.get(), fDPH.AuxBuf, size);
    } else if (fDPH.DataLen > 0) {
      copy->InlineCount = static_cast<std::size_t>(std::min(fDPH.DataLen, kMaxDecodedLen));
      copy->Inline = std::make_unique_for_overwrite<std::uint8_t[]>(copy->InlineCount);
      std::memcpy(copy->Inline.get(), fDPH.data, copy->InlineCount);
    }
    void* item = copy.get();
    if (!PutGTMsgOntoBuffer(item)) {
      KrnLogError("TKrnDEVMessageHandler.AddRavixMsg: ", "Ошибка добавления в буфер!");
      return false;
    }
    copy.release();
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.AddRavixMsg", e.what());
    return false;
  }
}

TDM_44& TKrnDEVMessageHandler::DM() {
  TDM_44* module = Module();
  if (module == nullptr) throw std::runtime_error("нет модуля данных потока");
  return *module;
}

void TKrnDEVMessageHandler::DecodeMessage(TQueuedDevMessage& Msg) {
  DPH2.Link = Msg.Link;
  DPH2.ts = Msg.ts;
  DPH2.port = Msg.port;
  DPH2.ip = Msg.ip;
  DPH2.mockery = Msg.mockery;
  DPH2.DataLen = Msg.DataLen;
  DPH2.Number = Msg.Number;
  DPH2.ad = Msg.ad;
  DPH2.len = Msg.len;
  DPH2.ptype = Msg.ptype;
  DPH2.CODE = Msg.CODE;
  DPH2.sess = Msg.sess;
  DPH2.sended = Msg.sended;
  DPH2.nreply = Msg.nreply;
  DPH2.flgnum = Msg.flgnum;
  DPH2.flgvalue = Msg.flgvalue;
  DPH2.MHR = Msg.MHR;
  // The inline bytes of this message; what an earlier, longer message left there is cleared,
  // so a short message reads 0 beyond its end.
  const std::uint8_t* source = Msg.AuxBuf ? Msg.AuxBuf.get() : Msg.Inline.get();
  const std::size_t count = Msg.AuxBuf ? kDevPacketDataSize : Msg.InlineCount;
  if (count > 0) std::memcpy(DPH2.data, source, count);
  if (fWorkingBytes > count) std::memset(DPH2.data + count, 0, fWorkingBytes - count);
  fWorkingBytes = count;
  DPH2.AuxBuf = Msg.AuxBuf.get();
  DPH2.MHR.IP_Addr = DPH2.ip;
  SetExecPosition(static_cast<std::int32_t>(DPH2.data[0] | (DPH2.data[1] << 8) | (DPH2.data[2] << 16) |
                                            (static_cast<std::uint32_t>(DPH2.data[3]) << 24)));

  const std::int64_t length = std::clamp<std::int64_t>(DPH2.DataLen, 0, kMaxDecodedLen);
  TKrnMsgHandlerRec& mhr = DPH2.MHR;
  if (DPH2.ptype != 0xC8) mhr.ChainAddress = DPH2.ad;
  if (DPH2.ptype == 0xC8) {
    xM7MsgParser_Auto2(mhr, DPH2.data, length, true);
  } else if (DPH2.ptype == 0xC9) {
    xMivokMsgParser(mhr, DPH2.data, length, false);
  } else if (length > 0 && (DPH2.data[0] == 0x20 || DPH2.data[0] == 0x50)) {
    xGeneralMessageParser(mhr.ComDevId, mhr, length, DPH2.data, DPH2.ad);
  } else if (const auto nodes = DPH2.ad.UsedNodes(); !nodes.empty() && nodes[0] == 11) {
    mhr.OP_id = mhr.OK_id;
    mhr.OK_id = -1;
    xGeneralMessageParser(mhr.OP_id, mhr, length, DPH2.data, DPH2.ad);
  } else {
    xGeneralMessageParser(mhr.OK_id, mhr, length, DPH2.data, DPH2.ad);
  }
  DPH2.AuxBuf = nullptr;
}

TDevBatchResult TKrnDEVMessageHandler::DoBatch() {
  TDevBatchResult result;
  std::int32_t allowance = kBatchSize;
  result.StartCount = GetGTMsgBufferCount();
  void* item = nullptr;
  while (allowance > 0 && GetGTMsgFromBuffer(item)) {
    --allowance;
    std::unique_ptr<TQueuedDevMessage> taken(static_cast<TQueuedDevMessage*>(item));
    DPH = taken.get();
    KrnLastDevMsgTime.store(KrnNow(), std::memory_order_relaxed);
    const std::int32_t remaining = GetGTMsgBufferCount();
    fRecordsInRavix.store(remaining, std::memory_order_relaxed);
    KrnDevMsgQueueCount.store(remaining, std::memory_order_relaxed);
    WriteExtMHlTimedLog("******* Начало обработки сообщения *******", true);
    {
      auto lock = LockModule();
      try {
        DecodeMessage(*taken);
      } catch (const std::exception& e) {
        KrnLogError("TKrnDEVMessageHandler.Execute", e.what());
      }
    }
    // The long message's own block goes with the record.
    DPH = nullptr;
    taken.reset();
    ++result.Handled;
    WriteExtMHlTimedLog("******* Конец  обработки сообщения *******", false);
    if (Started() && ExitFromOurThread()) {
      result.ExitRequested = true;
      break;
    }
    if (KrnDevMsgTimedLogOn.load(std::memory_order_relaxed)) TimedStatistics(remaining);
  }
  result.EndCount = GetGTMsgBufferCount();
  KrnDevMsgQueueCount.store(result.EndCount, std::memory_order_relaxed);
  return result;
}

void TKrnDEVMessageHandler::TimedStatistics(std::int32_t Remaining) {
  const TDateTime now = KrnNow();
  if (fMinuteStart == 0) {
    fMinuteStart = now;
    fMinuteQueries = SqlStatementCount.load();
  }
  ++fMinuteCount;
  if (now - fMinuteStart < kOneMinute) return;
  const std::int64_t queries = SqlStatementCount.load();
  WriteElapsedLog("atime_timedev",
                  DateTimeToLogStr(now) + " За 1 минуту было обработано " + std::to_string(fMinuteCount) +
                      " сообщений осталось : " + std::to_string(Remaining) +
                      ". Выпонено запросов к БД за это время : " + std::to_string(queries - fMinuteQueries),
                  fMinuteStart);
  fMinuteStart = now;
  fMinuteCount = 0;
  fMinuteQueries = queries;
}

void TKrnDEVMessageHandler::ControlOverload(std::int32_t StartCount, std::int32_t Count) {
  if (Count <= 0) DevQueueOverloaded.store(false);
  if (DevQueueOverloaded.load() && (Count < 21 || (Count <= 79 && StartCount - Count >= 20)))
    DevQueueOverloaded.store(false);
  if (Count <= 20 && ClientNoticesSuppressed.exchange(false))
    KrnLogInfo("Разрешаем рассылку сообщений клиентам из " + fThreadName + " .");
  if (Count >= kOverloadCount) {
    DevQueueOverloaded.store(true);
    if (!ClientNoticesSuppressed.exchange(true))
      KrnLogInfo("Запрещаем рассылку сообщений клиентам из " + fThreadName + " .");
    LogQueueReport(Count);
  }
}

void TKrnDEVMessageHandler::LogQueueReport(std::int32_t Count) {
  const TDateTime now = KrnNow();
  if (fLastQueueReport != 0 && now - fLastQueueReport < kOneMinute) return;
  fLastQueueReport = now;
  KrnLogInfo(fThreadName + " : сообщений в очереди " + std::to_string(Count) + ", запросов ядра " +
             std::to_string(KrnQueryQueueLength.load()) + ", SQL " + std::to_string(KrnMediatorQueueLength.load()) +
             "/" + std::to_string(KrnAlarmMediatorQueueLength.load()) + ", клиентам " +
             std::to_string(CorraSenderQueueCount.load()) + ", команд устройствам " +
             std::to_string(KrnRavixCmdQueueCount.load()));
}

void TKrnDEVMessageHandler::Execute() {
  fLongDelay = kLongDelayMs;
  fShortDelay = kShortDelayMs;
  std::size_t index = 0;
  TDateTime t0 = 0;
  TDateTime t1 = 0;
  std::int32_t lastHandled = 0;
  while (!Terminated()) {
    try {
      const bool stats = KrnDevMsgStatsOn.load(std::memory_order_relaxed);
      if (stats && lastHandled > 0) {
        const TDateTime now = KrnNow();
        if (now > t0) {
          const auto v = static_cast<std::int32_t>((t1 - t0) * 10000 / (now - t0));
          Efficiency.store((Efficiency.load() + v) / 2);
        }
      }
      if (ExitFromOurThread()) break;
      t0 = KrnNow();
      const TDevBatchResult batch = DoBatch();
      t1 = KrnNow();
      lastHandled = batch.Handled;
      if (batch.ExitRequested) break;
      if (stats && batch.Handled > 0) {
        const std::int64_t ms = BatchMilliseconds(t0, t1);
        const std::int32_t rate = ms == 0 ? 0 : static_cast<std::int32_t>(batch.Handled * 100000LL / ms);
        if (rate > 0 && rate != PrcIdxList[index]) {
          PrcIdxList[index] = rate;
          index = (index + 1) % PrcIdxList.size();
        }
      }
      SetExecPosition(1);
      const std::int32_t count = GetGTMsgBufferCount();
      KrnDevMsgQueueCount.store(count, std::memory_order_relaxed);
      if (KrnDevMsgTimedLogOn.load(std::memory_order_relaxed) && fMinuteCount > 0) {
        const std::int64_t ms = BatchMilliseconds(fMinuteStart, KrnNow());
        WriteElapsedLog("atime_timedev",
                        DateTimeToLogStr(KrnNow()) + " За " + std::to_string(ms / 60000) + " минут " +
                            std::to_string(ms / 1000 % 60) + " секунд было обработано " +
                            std::to_string(fMinuteCount) + " сообщений.",
                        fMinuteStart);
      }
      if (ExitFromOurThread()) break;
      SetExecPosition(0);
      DoSleep(count > 0, 0);
      ControlOverload(batch.StartCount, count);
      SetExecPosition(0x77777);
      UpdateConnection();
    } catch (const std::exception& e) {
      KrnLogError("TKrnDEVMessageHandler.Execute", e.what());
    }
  }
}

std::int32_t TKrnDEVMessageHandler::xMivokMsgParser(TKrnMsgHandlerRec& MHR, const std::uint8_t*,
                                                    std::int64_t length, bool Flag) {
  // pending: intake
  NotePendingCall("xMivokMsgParser", {MHR.ComDevId, MHR.OP_id, length, Flag ? 1 : 0},
                  KrnAddrToStr(addr_t(MHR.ChainAddress)));
  return MHR.MHResult;
}

namespace {

std::mutex DevMsgHandlersLock;
std::vector<TThreadPtr<TKrnDEVMessageHandler>> DevMsgHandlers;

}  // namespace

void InitKrnDEVMsgHandler(TThreadPtr<TKrnDEVMessageHandler>& Handler, const TDM_44& maindb, void* Owner,
                          std::int32_t Number) {
  try {
    if (Handler) return;
    Handler = TThread::Create<TKrnDEVMessageHandler>(maindb, Owner, Number);
  } catch (const std::exception& e) {
    KrnLogError("InitKrnDEVMsgHandler", e.what());
  }
}

void StartKrnDevMsgHandlers(const TDM_44& maindb, std::int32_t Count) {
  FreeKrnDevMsgHandlers();
  std::lock_guard lock(DevMsgHandlersLock);
  DevMsgHandlers.resize(static_cast<std::size_t>(std::max(Count, 0)));
  std::vector<TKrnDEVMessageHandler*> list;
  for (std::size_t i = 0; i < DevMsgHandlers.size(); ++i) {
    InitKrnDEVMsgHandler(DevMsgHandlers[i], maindb, nullptr, static_cast<std::int32_t>(i));
    list.push_back(DevMsgHandlers[i].get());
  }
  SetKrnDevMsgHandlerList(std::move(list));
}

void FreeKrnDevMsgHandlers() {
  std::vector<TThreadPtr<TKrnDEVMessageHandler>> handlers;
  {
    std::lock_guard lock(DevMsgHandlersLock);
    SetKrnDevMsgHandlerList({});
    handlers.swap(DevMsgHandlers);
  }
  // Each stops and frees what still waits, in reverse order of start.
  while (!handlers.empty()) handlers.pop_back();
}

std::string ConvertpppkMsg2Text(const std::uint8_t* bytes, std::int32_t length) {
  try {
    if (bytes == nullptr || length <= 0) return {};
    if (length == 2 && bytes[1] == 0) return KrnEventCodeToStr(292);
    if (length == 4 && bytes[0] == 0xD0 && bytes[1] == 0xFF && bytes[2] == 0 && bytes[3] == 0)
      return KrnEventCodeToStr(287);
    return BufToHexStrSep(TBytesView(bytes, static_cast<std::size_t>(length)), '\0');
  } catch (const std::exception& e) {
    KrnLogError("ConvertpppkMsg2Text", e.what());
    return {};
  }
}

std::int32_t CountNonZeroBytes(const std::uint8_t* buffer, std::int32_t position, std::int32_t count,
                               bool& firstNonZero) {
  firstNonZero = false;
  if (buffer == nullptr || position < 0 || count <= 0) return 0;
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(kDevPacketDataSize);
  if (position < kLimit) firstNonZero = buffer[position] != 0;
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(position) + count, kLimit);
  std::int32_t found = 0;
  for (std::int64_t i = position; i < end; ++i)
    if (buffer[i] != 0) ++found;
  return found;
}

bool IsRtProtocolDevice(TKrnMsgHandlerRec& MHR) {
  switch (MHR.QardoType) {
    case 5:
    case 8:
    case 14:
    case 18:
      return true;
    default:
      break;
  }
  if (MHR.QardoType == 24) {
    TkrnObjCh* cache = kc.load();
    const PKrnConfigTreeNodeRec2 ut = cache != nullptr ? cache->Get_ObjectById(MHR.UT_id, "IsRtProtocolDevice") : nullptr;
    if (ut != nullptr) {
      MHR.UTSubtype = ut->ObjSubtype;
      if (ut->ObjSubtype == 12) return true;
    }
  }
  switch (MHR.OPSubtype) {
    case 117:
    case 160:
    case 405:
    case 407:
    case 410:
    case 420:
      return true;
    default:
      return false;
  }
}

}  // namespace qardoa::krn
