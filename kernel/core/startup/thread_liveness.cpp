#include "kernel/core/startup/thread_liveness.h"

#include <exception>
#include <span>
#include <string_view>

#include "kernel/core/startup/thread_registry.h"
#include "kernel/core/worker_thread_base.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/hardware/mediator_threads.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/corra_sender.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

// The worker threads after the client-link handlers and the client sender's place, in
// the order of the report.
constexpr std::string_view kLivenessBeforeSender[] = {
    "TKrnDEVMessageHandler", "TKrnNetnodeMessageHandler", "TCockedEventHandler",
    "TKrnSQLQueryHandler", "TKrnAlarmsHandler"};
constexpr std::string_view kLivenessAfterSender[] = {
    "TKrnThrStateUpdater", "TRavixPacketSender", "TGSMMsgHandler", "TQZEPHGPRSSender",
    "TKrnGPSMessageHandler", "TKrnSarnixHandler", "TKrnThrCustStateChecker",
    "TTimerTasksEventHandler", "TTaskSkdExportEventHandler", "TKrnRemoteUpdateQueue",
    "TKrnThrObjConfUpdater", "TThrHWTester", "TKrnMediatorHandler", "TKrnMixorHandler",
    "TOperativeReportHandler", "TTimerReportEventHandler", "TKrnMpoAlarmsHandler",
    "TKrnAlarmMediatorHandler", "TCorraNetClientMsgHandler"};

constexpr std::int32_t kSbsServerType = 164;
constexpr std::int32_t kSbsTrackerType = 159;
constexpr std::int32_t kSbsTrackerSubtypes[] = {7, 8, 9, 10, 14, 12, 13};

void AddIfHung(const TGTforGlobal& Thread, bool AlwaysBreak, std::string& Text) {
  if (Thread.IsAlive()) return;
  if (AlwaysBreak || !Text.empty()) Text += "\r\n";
  Text += "       " + Thread.NameThr();
  if (const std::int32_t pos = Thread.ExecPosition(); pos != 0)
    Text += " (Pos=" + std::to_string(pos) + ")";
  if (const std::string note = Thread.LivenessNote(); !note.empty()) Text += " " + note;
}

void AddSlots(std::span<const std::string_view> Slots, std::string& Text) {
  for (const std::string_view slot : Slots) {
    auto check = [&Text](TGTforGlobal& T) { AddIfHung(T, false, Text); };
    if (KrnThreads().VisitWorker(slot, check) || VisitKrnMediatorThread(slot, check)) continue;
    if (slot == "TKrnThrStateUpdater") VisitKrnStateUpdater([&check](TKrnThrStateUpdater& T) { check(T); });
  }
}

std::string SbsStateText(std::int32_t State) {
  if (State == 106) return "Прием событий включен";
  if (State == 101) return "Прием событий ВЫКЛЮЧЕН";
  return "НЕТ СОЕДИНЕНИЯ";
}

}  // namespace

std::string CheckThreadExecs() {
  std::string text;
  try {
    WalkLinks([&text](TLinkInfo& Link) {
      if (const TCorraNetServerMsgHandler* h = HandlerOf(Link.Handler)) AddIfHung(*h, true, text);
      return true;
    });
    AddSlots(kLivenessBeforeSender, text);
    if (const std::shared_ptr<TKrnCorraSender> sender = KrnCorraSender())
      AddIfHung(*sender, false, text);
    AddSlots(kLivenessAfterSender, text);
  } catch (const std::exception& E) {
    KrnLogError("CheckThreadExecs", E.what());
  }
  return text;
}

std::string GetActiveSBS() {
  try {
    std::string text = "<SBSs>";
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr) {
      Tabc ids = cache->Get_ObjectsIdsByType(kSbsServerType, "GetActiveSBS");
      for (const std::int32_t sub : kSbsTrackerSubtypes) {
        const Tabc more = cache->Get_ObjectsIdsByTypeSubType(kSbsTrackerType, sub, "GetActiveSBS");
        ids.insert(ids.end(), more.begin(), more.end());
      }
      for (const std::int32_t id : ids) {
        TKrnConfigTreeNodeRec2 node;
        if (!cache->Get_ObjectById2(id, &node, "GetActiveSBS")) continue;
        text += "<SBS><id>" + std::to_string(id) + "</id><Label>" + XMLEscapeAngles(node.GetLABEL_()) +
                "</Label><Port>" + std::to_string(static_cast<std::uint64_t>(node.ObjInfo.ravixport)) +
                "</Port><Messages>" + SbsStateText(node.State) + "</Messages></SBS>";
      }
    }
    return text + "</SBSs>";
  } catch (const std::exception& E) {
    KrnLogError("GetActiveSBS", E.what());
    return "<SBSs></SBSs>";
  }
}

}  // namespace qardoa::krn
