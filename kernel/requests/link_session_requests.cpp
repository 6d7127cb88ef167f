#include "kernel/requests/link_session_requests.h"

#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <sstream>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/db_stat_snapshot.h"
#include "kernel/dbops/write_info_db.h"
#include "kernel/feeds/event_feed_sends.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/app_registration.h"
#include "kernel/requests/event_feed.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kNoOperationReply = 2;
constexpr std::int16_t kEnableEventsReply = 8;
constexpr std::int16_t kDisableEventsReply = 19;
constexpr std::int32_t kParamsObjectType = 169;
// The frame of the code-7 answer carries 100 bytes beyond its header and data.
constexpr std::int32_t kEnableEventsFrameExtra = 106;

std::int32_t ReadInt32(const TRequestContext& Ctx, std::int32_t Offset) {
  std::int32_t value = 0;
  std::memcpy(&value, Ctx.Body + Offset, 4);
  return value;
}

std::string BodyText(const TRequestContext& Ctx) {
  return Ctx.Len <= 0 ? std::string() : DecodeBytes(Ctx.Body, static_cast<std::size_t>(Ctx.Len), KernelCodePage());
}

std::string ParentCompName(const TRequestContext& Ctx) { return Ctx.li.GetHostName(); }

// The data module of the handler; the case runs on the handler thread, which holds it.
TDM_44* Module(TRequestContext& Ctx) { return Ctx.Handler.Module(); }

void SendFeed(TRequestContext& Ctx, TDM_44& DM, std::uint32_t Count) {
  xSendAllAnotherEvent32(DM, Ctx.Handler.LRHR.link, Ctx.li.appType, Count, true);
}

}  // namespace

void FeedDelayedStart(std::uint32_t Newest, std::uint32_t& LastEventId, std::uint32_t& Count) noexcept {
  if (LastEventId != 0) {
    if (Newest > LastEventId && Newest - LastEventId > kFeedDelayedBacklog) LastEventId = Newest - kFeedDelayedBacklog;
    return;
  }
  if (Newest <= kFeedDelayedBacklog)
    LastEventId = 1;
  else
    Count = kFeedDelayedBacklog;
}

std::string KernelTimeText(double DateTime) {
  std::array<char, 64> text{};
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), DateTime);
  return ec == std::errc() ? std::string(text.data(), end) : std::string("0");
}

void ServeNoOperationQuery(TRequestContext& Ctx) {
  Ctx.Handler.LRHR.kod = kNoOperationReply;
  Ctx.Handler.LRHR.len = 0;
  Ctx.AnswerPending = true;
}

void ServeEnableEventsQuery(TRequestContext& Ctx) {
  TCorraNetMessage& answer = Ctx.Handler.LRHR;
  Ctx.Handler.EvEnable = true;
  Ctx.li.StoreEvEnabled(true);
  answer.kod = kEnableEventsReply;
  answer.len = 9;
  // The bytes beyond the data are zeros, never an earlier answer's.
  std::memset(answer.buffer, 0, answer.len + kEnableEventsFrameExtra - 6);
  answer.buffer[0] = 1;
  const std::int32_t label = KrnCompId.load();
  const std::int32_t allHw = KrnUseOnlyOwnHw.load() ? 0 : 1;
  std::memcpy(answer.buffer + 1, &label, 4);
  std::memcpy(answer.buffer + 5, &allHw, 4);
  Ctx.Handler.SendReply(answer, answer.len + kEnableEventsFrameExtra);
}

void ServeDisableEventsQuery(TRequestContext& Ctx) {
  TCorraNetMessage& answer = Ctx.Handler.LRHR;
  Ctx.Handler.EvEnable = false;
  Ctx.li.StoreEvEnabled(false);
  answer.kod = kDisableEventsReply;
  answer.len = 1;
  answer.buffer[0] = 1;
  Ctx.Handler.SendReply(answer, answer.len + 6);
}

void ServeEnableDebugMessage(TRequestContext& Ctx) {
  if (!Ctx.li.LoadDebugInfoEnabled())
    KrnLogInfo(" Показ команд и сообщений включен на компьютере " + ParentCompName(Ctx));
  Ctx.li.StoreDebugInfoEnabled(true);
}

void ServeDisableDebugMessage(TRequestContext& Ctx) {
  if (Ctx.li.LoadDebugInfoEnabled())
    KrnLogInfo(" Показ команд и сообщений выключен на компьютере " + ParentCompName(Ctx));
  Ctx.li.StoreDebugInfoEnabled(false);
}

void ServeSetLengthEvents(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  if (TDM_44* dm = Module(Ctx)) dm->fEventsViewCount = static_cast<std::uint32_t>(ReadInt32(Ctx, 0));
}

void ServeSetEventsEnable(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  TDM_44* dm = Module(Ctx);
  if (dm == nullptr) return;
  std::uint32_t v = static_cast<std::uint32_t>(ReadInt32(Ctx, 0));
  std::uint32_t cnt = 0;
  const bool delayed = (v & kFeedDelayedStart) != 0;
  const std::uint32_t newest = MaxEventId.load();
  if (delayed) {
    v &= ~kFeedDelayedStart;
    Ctx.Handler.LastSendEv = KrnNow() + 1.0 / 86400;
    FeedDelayedStart(newest, dm->fLastEventId, cnt);
  }
  dm->fEventsEnable = static_cast<std::int32_t>(v) > 0;
  if (dm->fEventsEnable) Ctx.Handler.EventsCount.store(v);
  if (delayed) return;
  const TDateTime entry = KrnNow();
  WriteTimeRLLog("   ---> xSendAllAnotherEvent32(" + std::to_string(Ctx.Handler.QueueLength()) + ")",
                 Ctx.Handler.NameThr(), entry);
  if (dm->fEventsEnable) {
    const std::uint32_t count = Ctx.Handler.EventsCount.load();
    if (dm->fLastEventId != 0)
      dm->fLastEventId = FeedLastEventId(newest, count, dm->fLastEventId);
    else
      cnt = count;
    SendFeed(Ctx, *dm, cnt);
  } else {
    dm->fLastEventId = 0;
  }
  WriteTimeRLLog("   <--- xSendAllAnotherEvent32(" + std::to_string(Ctx.Handler.QueueLength()) + ")",
                 Ctx.Handler.NameThr(), entry);
}

void ServeSetLastEventId(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t id = ReadInt32(Ctx, 0);
  TDM_44* dm = Module(Ctx);
  if (id <= 0 || dm == nullptr) return;
  dm->fLastEventId = static_cast<std::uint32_t>(id);
  SendFeed(Ctx, *dm, 0);
}

void ServeGetTimeNow(TRequestContext& Ctx) {
  if (!KrnEnableTimeSync.load()) return;
  SendXmlDataToClientByLink("<KERNELTIME><timer>" + KernelTimeText(KrnNow()) + "</timer></KERNELTIME>",
                            Ctx.Handler.LRHR.link, false);
}

void ServeSetMessageEnable(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  SetEnableRAVIXmessagesById(ReadInt32(Ctx, 4), ReadInt32(Ctx, 0) > 0);
}

void ServeExecSQLList(TRequestContext& Ctx) {
  if (Ctx.Len <= 0) return;
  TDM_44* dm = Module(Ctx);
  if (dm == nullptr) return;
  std::vector<std::string> lines;
  std::istringstream text(BodyText(Ctx));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Client SQL runs in the operator's name: each statement is logged with the operator.
  for (const std::string& line : lines)
    KrnLogInfo(Format("%s: SQL оператора (id=%d): %s", Ctx.Handler.NameThr(), Ctx.Handler.US_op_id, line));
  xFuncWriteInfoDB(*dm, lines);
}

void ServeXMLData(TRequestContext& Ctx) {
  try {
    // Work for the request queue is taken only from another kernel logged in as such.
    if (!DbWriterKernelMayQueue(Ctx.li)) {
      KrnLogInfo(Format("%s: XML-запрос отклонён: приложение (%d) не является ядром с правом записи",
                        Ctx.Handler.NameThr(), Ctx.li.appType));
      return;
    }
    const std::string text = BodyText(Ctx);
    if (GetValueFromXML(text, "xmlQueryWrite", -1) != 0) return;
    const std::int32_t code = GetValueFromXML(text, "xmlCode", -1);
    KrnQueueQueryByCode(GetValueFromXML(text, "xml"), code, 0);
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.crrXMLData", E.what());
  }
}

void ServeGetCoocked(TRequestContext&) {
  if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->SendAllCookEv.store(true);
}

void ServeGetDBStats(TRequestContext& Ctx) {
  TDM_44* dm = Module(Ctx);
  if (KrnDBDefragmenting.load() || dm == nullptr || !dm->DbConnected()) return;
  std::string xml;
  if (dm->GetDBStatSnapshot(dm->xROQuery, kDBStatXml, &xml))
    SendXmlDataToClientByLink("<DBSTATISTICS>" + xml + "</DBSTATISTICS>", Ctx.Handler.LRHR.link, false);
}

void ServeSetAppType(TRequestContext& Ctx) {
  Ctx.AnswerPending = false;
  const std::int32_t code = GetValueFromXML(BodyText(Ctx), "apptype", 0);
  if (code != 0) SetLinkAppId(Ctx.li, static_cast<std::int16_t>(code));
  KrnLogInfo(" Обновили тип приложения для " + ParentCompName(Ctx) + " --> " +
             KrnAppCodeToStr(static_cast<std::int16_t>(code), false, false));
  ApplyAppTypeChange(Ctx.Handler, static_cast<std::int16_t>(code), Ctx.li);
  Ctx.li.appType = static_cast<std::int16_t>(code);
}

void ServeGetObjParams(TRequestContext& Ctx) {
  try {
    TKrnMemoryStream& tms = Ctx.Handler.tms;
    tms.Bytes.clear();
    tms.Position = 0;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    for (const std::int32_t id : cache->Get_ObjectsIdsByType(kParamsObjectType, Ctx.Handler.NameThr()))
      for (const TKrnObjParamsRec& rec : Get_AllParamsById_Object(id)) rec.WriteTo(tms.Bytes);
    if (!tms.Bytes.empty())
      SendMSDataToClientByLink(tms, 51, Ctx.Handler.LRHR.link, "<ObjParamsEnd/>", true);
  } catch (const std::exception& E) {
    KrnLogError("TCorraNetServerMsgHandler.crrGetObjParams", E.what());
  }
}

void ServeSetOperIdByConnect(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t id = ReadInt32(Ctx, 0);
  if (id < 1 || id == Ctx.li.LoadOp_Id()) return;
  Ctx.Handler.US_op_id = id;
  Ctx.li.StoreOp_Id(id);
  if (TDM_44* dm = Module(Ctx)) dm->US_Op_id = id;
}

std::span<const TRequestCaseRow> LinkSessionCases() {
  static constexpr TRequestCaseRow kRows[] = {
      {1, &ServeNoOperationQuery},    {7, &ServeEnableEventsQuery},  {15, &ServeExecSQLList},
      {16, &ServeEnableDebugMessage}, {17, &ServeDisableDebugMessage}, {18, &ServeDisableEventsQuery},
      {21, &ServeSetLengthEvents},    {22, &ServeSetEventsEnable},   {25, &ServeSetLastEventId},
      {32, &ServeGetTimeNow},         {34, &ServeSetMessageEnable},  {36, &ServeXMLData},
      {39, &ServeGetCoocked},         {42, &ServeGetDBStats},        {48, &ServeSetAppType},
      {51, &ServeGetObjParams},       {58, &ServeSetOperIdByConnect},
  };
  return kRows;
}

}  // namespace qardoa::krn
