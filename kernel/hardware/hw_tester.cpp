#include "kernel/hardware/hw_tester.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "framework/base/format.h"
#include "kernel/alarms/gsm_notify.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/dbops/user_action_log.h"
#include "kernel/globals/command_menus.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/gprs/telematics_client.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/reports/timer_tasks.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_queries.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/types/code_predicates.h"
#include "kernel/vehicles/map_objects.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kTestModeCode = 32;
constexpr std::int32_t kTestModeBit = 0x20;
// How long the watchdog waits for an SMS notification thread it restarts.
constexpr std::int32_t kGsmNotifyStopWaitMs = 5000;
constexpr const char* kGsmWatchdogPlace = "TThrHWTester.Execute->CheckWorkThreadGsmNotify:";

std::string WithoutQuotes(std::string Text) {
  std::string out;
  for (char c : Text)
    if (c != '"') out += c;
  return out;
}

std::string JoinIds(const std::vector<std::int32_t>& Ids) {
  std::string out;
  for (std::int32_t id : Ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

}  // namespace

THWTesterSlots::THWTesterSlots(TDM_44* DM, std::string NameThr, TGate ExitGate, TMarker Marker,
                               THWTesterSettings Settings)
    : fUserId(KrnAppObjId.load()),
      fDM(DM),
      fNameThr(std::move(NameThr)),
      fExitGate(std::move(ExitGate)),
      fMarker(std::move(Marker)),
      fSettings(std::move(Settings)) {
  GetVekraSubtypeList(fChnSubtypes);
}

bool ActiveNode(PKrnConfigTreeNodeRec2 Node) { return Node != nullptr && KrnObjIsActive(Node->isActive); }

TkrnObjCh& THWTesterSlots::Cache() {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) throw std::runtime_error("нет кэша объектов");
  return *cache;
}

TDM_44& THWTesterSlots::DM() {
  if (fDM == nullptr) throw std::runtime_error("нет модуля данных");
  return *fDM;
}

void THWTesterSlots::CheckExit() {
  if (Exit()) throw THWTesterExit{};
}

bool THWTesterSlots::WaitStartStop() {
  while (KrnStartStopInProgress()) {
    if (Exit()) return false;
    KrnSleep(10);
  }
  return true;
}

void THWTesterSlots::Start(TDateTime Now) {
  fDTStartTestingOK = Now + 4 * kHWTesterMinute;
  fDTStartTestingSKD = Now + 5 * kHWTesterMinute;
  fDTStartTestingCI = Now + 6 * kHWTesterMinute;
  fDTStartTestingSBS = Now + 7 * kHWTesterMinute;
  fDTStartTestingGSMOPs = Now + 8 * kHWTesterMinute;
  fDTStartTestingCIdOPs = Now + 9 * kHWTesterMinute;
  fDTStartMChnDevPolling = Now + 10 * kHWTesterMinute;
  fDTStartTestingMobTC = Now + 15 * kHWTesterMinute;
  fDTStartCheckWorkThreadGsmNotify = Now + 180 * kHWTesterSecond;
  fDTstartCheckOffModeTestTimer = Now + kHWTesterMinute;
  fDTStartCheckLogSize = Now + 150 * kHWTesterMinute;
  fDTStartScriptServerControl = Now + 4 * kHWTesterMinute;
  fDTStartWayPointCheck = 0;
  fDTStartIRZ = 0;
  fSBSNoVersionReplyCount = 0;
  fOKNoVersionReplyCount = 0;
  OkList.clear();
  OkIndex = -1;
  SbsList.clear();
  SbsIndex = -1;
  SbsLastProbed = -1;
  SbsLastRetried = -1;
  ChnList.clear();
  ChnIndex = -1;
}

bool THWTesterSlots::RunPass() {
  try {
    if (parControllerTimeWaitNormal.load() > 0 && fDTStartTestingOK < KrnNow()) ControllerPoll();
    if (Exit()) return false;
    if (parSKDControllerTimeWaitNormal.load() > 0 && fDTStartTestingSKD < KrnNow()) SkdTimeSetting();
    Mark(250);
    if (Exit()) return false;
    if (fSettings.IRZClientEnabled && fDTStartIRZ < KrnNow()) TelematicsList();
    if (parWayPointCheckPeriod.load() > 0 && fDTStartWayPointCheck < KrnNow()) RouteScheduleCheck();
    if (parContactIDCommTestTime.load() > 0 && fDTStartTestingCI < KrnNow()) ContactIdPairTest();
    if (Exit()) return false;
    if (fDTStartCheckLogSize > 0 && fDTStartCheckLogSize < KrnNow()) LogRetention();
    if (Exit()) return false;
    if (fDTStartMChnDevPolling > 0 && fDTStartMChnDevPolling < KrnNow()) ChannelInfoPolling();
    if (Exit()) return false;
    if (parBSServersMonitorTimeWaitNormal.load() > 0 && fDTStartTestingSBS < KrnNow()) ServerPoll();
    if (Exit()) return false;
    YxolSupervision();
    if (fDTStartTestingGSMOPs < KrnNow()) GsmDeviceTest();
    if (fDTStartTestingMobTC < KrnNow()) MobileTerminalTest();
    if (fDTStartTestingCIdOPs < KrnNow()) ContactIdObjectTest();
    if (fDTStartCheckWorkThreadGsmNotify < KrnNow()) SmsNotifyWatchdog();
    if (fDTstartCheckOffModeTestTimer < KrnNow()) TestModeExpiry();
    if (fDTStartScriptServerControl < KrnNow()) ScriptServerSupervision();
    return true;
  } catch (const THWTesterExit&) {
    return false;
  }
}

void THWTesterSlots::TelematicsList() {
  Mark(300);
  const TDateTime now = KrnNow();
  // The first due pass after the start only schedules.
  if (fDTStartIRZ != 0) {
    if (Ti_IRZ_ClientMessageHandler* client = KrnIRZClient.load()) client->i_SendTMList();
  }
  const TDateTime today8 = DateOf(now) + 8.0 / 24.0;
  fDTStartIRZ = today8 > now ? today8 : today8 + 1;
}

void THWTesterSlots::RouteScheduleCheck() {
  Mark(320);
  TKrnMapObjs* maps = KrnMapObjs.load();
  std::vector<TWayLocalList> late;
  if (maps != nullptr && maps->CheckLocalListAlarm(KrnNow(), late)) {
    Mark(321);
    for (const TWayLocalList& entry : late) {
      Mark(322);
      const TWayPoint point = maps->GetWayPoint(entry.RegionNum, entry.PointNum);
      if (point.id == -1) continue;
      SendXmlDataToClientsByAcCode2(
          Format("<AlarmWayList><CarId>%d</CarId><PointId>%d</PointId><RegionId>%d</RegionId></AlarmWayList>",
                 entry.CarWayNum, entry.PointNum, entry.RegionNum),
          12);
      if (const std::optional<TRegionPath> region = maps->GetMapObject(entry.RegionNum)) {
        std::string text;
        const std::int64_t kind = region->flags & 0xFF;
        if (kind == 1)
          text = "Маршрут: " + region->Name + ". Точка: " + std::to_string(point.Point_Number + 1) + " (" +
                 point.Name + ")";
        if (kind == 2) text = "Зона контроля: " + region->Name;
        if (kind == 1 || kind == 2)
          KrnQueueLogEvent(entry.CarWayNum, fUserId, 906, -1, 0x4000, -1, -1, text, 0, 0);
      }
      WriteToNamedLog("AlarmWayList.log",
                      Format("Опоздание в точку %d автомобиля/объекта %d", entry.PointNum, entry.CarWayNum), true, 0);
    }
  }
  fDTStartWayPointCheck = KrnNow() + parWayPointCheckPeriod.load() * kHWTesterMinute;
}

void THWTesterSlots::SmsNotifyWatchdog() {
  Mark(560);
  const TDateTime now = KrnNow();
  fDTStartCheckWorkThreadGsmNotify = now + 180 * kHWTesterSecond;
  if (KrnDBEmergencyMode()) return;
  Mark(561);
  void* owner = nullptr;
  TKrnGsmNotify* thread = KrnGsmNotify.load();
  if (thread == nullptr) {
    KrnLogError(kGsmWatchdogPlace, "Необходимо создание потока SMS-информирования!!!");
  } else if (const TDateTime last = thread->lastUpdArrSender(); last > 0) {
    owner = thread->componentForInit();
    const std::int64_t secs = std::llabs(MilliSecondsBetween(last, now)) / 1000;
    const bool stale = (now > last && secs > 180 && secs < 3600) || secs > 3780;
    if (owner != nullptr && stale) {
      KrnLogError(kGsmWatchdogPlace,
                  "Перезапускаем поток SMS-информирования, т.к. последнее обновление списка БМ было в " +
                      DateTimeToStr(last));
      try {
        // A thread that does not end in time is let go running, never freed under itself;
        // its stop request is set, and a new one takes over below.
        if (!DoneGsmNotifySender(kGsmNotifyStopWaitMs))
          KrnLogError("TThrHWTester.Execute->CheckWorkThreadGsmNotifyExceptDestroy",
                      "Поток SMS-информирования не завершился и оставлен");
      } catch (const std::exception& E) {
        KrnLogError("TThrHWTester.Execute->CheckWorkThreadGsmNotifyExceptDestroy", E.what());
      }
    }
  }
  if (KrnGsmNotify.load() == nullptr) {
    try {
      InitGsmNotifySender(owner, DM());
    } catch (const std::exception& E) {
      KrnLogError("TThrHWTester.Execute->CheckWorkThreadGsmNotifyExcept", E.what());
    }
  }
  Mark(569);
}

void THWTesterSlots::TestModeExpiry() {
  Mark(570);
  TkrnObjCh* cache = kc.load();
  std::vector<std::int32_t> removed;
  std::vector<std::int32_t> changed;
  std::string body;
  if (cache != nullptr) {
    std::int32_t index = 0;
    std::int32_t objId = 0;
    TDateTime dtEnd = 0;
    while (cache->InfoTimerAction_GetNextRec(index, kTestModeCode, objId, dtEnd)) {
      Mark(571);
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(objId, fNameThr);
      bool finished = node == nullptr || !KrnObjIsTestMode(node->isActive);
      if (!finished && dtEnd <= KrnNow()) {
        finished = true;
        const auto active = static_cast<std::int16_t>(node->isActive & ~kTestModeBit);
        node->isActive = active;
        xUpdateDeviceParam(DM(), objId, "OPERATION_MODE", "0");
        xUpdateDeviceParam(DM(), objId, "ISACTIVE", std::to_string(active));
        DM().xLogEvent(objId, KrnAppObjId.load(), 214, -1, 0x40000, node->cust_id, -1, "Закончился период действия");
        xAddInUserActionLog(DM(), 11, -1, objId, KrnCompName.Get(), "Режим работы", WithoutQuotes(WorkModeName(1)),
                            WithoutQuotes(WorkModeName(0)), "Закончился период действия");
        body += "<Id>" + std::to_string(objId) + "</Id>";
        changed.push_back(objId);
        PushObjConfUpdateReq(objId, -1);
      }
      if (finished) {
        cache->InfoTimerAction_DeleteRec(objId, kTestModeCode);
        removed.push_back(objId);
        --index;
      }
      ++index;
    }
  }
  if (!removed.empty())
    DM().xExecSQL(
        Format("DELETE FROM INFO_MODES_WORK WHERE (ID_OBJ in (%s)) AND (CODE = %d);", JoinIds(removed), kTestModeCode),
        "", "ServerMessageHandler.crrSetLongArm");
  if (!changed.empty()) {
    DM().xExecSQL(Format("Update Objects o Set o.IsActive = BIN_AND(o.IsActive, BIN_XOR(0xFFFFFFFF, 0x20)) Where "
                         "Id in (%s)",
                         JoinIds(changed)),
                  "", "ServerMessageHandler.crrSetLongArm");
    const std::string notice = "<SetStatusModeTest><Status>0</Status>" + body + "</SetStatusModeTest>";
    SendXmlDataToClientsByAcCode2(notice, 20);
    SendXmlDataToClientsByAcCode2(notice, 8);
  }
  Mark(579);
  fDTstartCheckOffModeTestTimer = KrnNow() + kHWTesterMinute;
}

void THWTesterSlots::ScriptServerSupervision() {
  Mark(590);
  TkrnObjCh* cache = kc.load();
  const std::int32_t id = cache != nullptr ? cache->Get_FirstObjIdByTypeSubtypeLA(144, 1, 15, fNameThr) : -1;
  if (id > 0) {
    const std::uint32_t alarm = xGetAlarmIdByOpID(DM(), id, 13);
    bool needed = cache->Scripts_ExistActiveScripts();
    if (!needed) {
      TTimerTasksEventHandler* tasks = KrnTimerTasks.load();
      needed = tasks != nullptr && tasks->TaskCount() > 0 && tasks->fScriptExecTaskCount.load() > 0;
    }
    if (!needed || IsAppTypeConnected(15)) {
      if (alarm != 0) xRemoveAlarm(DM(), alarm, false, 0, 0, false);
    } else if (alarm == 0) {
      KrnQueueLogEvent(id, KrnAppObjId.load(), 301, -1, 0x204000, -1, -1, "\"Сервер сценариев\" не запущен", 0, 0);
    }
  }
  fDTStartScriptServerControl = KrnNow() + kHWTesterMinute;
}

TThrHWTester::TThrHWTester(void* AOwner, const TDM_44& maindb, THWTesterSettings Settings, TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, "TThrHWTester", std::move(Factory)),
      fSlots(nullptr, "TThrHWTester", [this] { return ExitFromOurThread(); },
             [this](std::int32_t Position) { SetExecPosition(Position); }, std::move(Settings)) {
  fSlots.fSBSTestLogLevel = 1;
  fSlots.fUserId = KrnAppObjId.load();
}

TThrHWTester::~TThrHWTester() = default;

void TThrHWTester::Execute() {
  fSlots.Start(KrnNow());
  bool failedBefore = false;
  while (!Terminated()) {
    SetExecPosition(0);
    if (ExitFromOurThread()) return;
    SetExecPosition(1);
    // Held by the kernel's start or stop; the short wait keeps the thread from spinning.
    if (KrnStartStopInProgress()) {
      DoSleep(true, kHWTesterHeldWaitMs);
      continue;
    }
    try {
      auto module = LockModule();
      fSlots.SetModule(Module());
      if (!fSlots.RunPass()) return;
      failedBefore = false;
    } catch (const std::exception& E) {
      KrnLogError("TThrHWTester.Execute(ExecPosition=" + std::to_string(ExecPosition()) + ")", E.what());
      // The next pass starts at once after one failure; a failure that repeats waits.
      if (!failedBefore) {
        failedBefore = true;
        continue;
      }
    }
    SetExecPosition(600);
    DoSleep(true, 1000);
  }
}

THWTesterSettings HWTesterSettings(const TCfg& Settings) {
  THWTesterSettings s;
  s.IRZClientEnabled = Settings.IRZClientEnabled();
  return s;
}

TThreadPtr<TThrHWTester> InitThrHWTester(void* AOwner, const THWTesterSettings& Settings) {
  try {
    if (!KrnMainDM) throw std::runtime_error("нет основного модуля данных");
    return TThread::Create<TThrHWTester>(AOwner, *KrnMainDM, Settings);
  } catch (const std::exception& E) {
    KrnLogError("InitThrHWTester", E.what());
    return nullptr;
  }
}

}  // namespace qardoa::krn
