#include "kernel/alarms/cust_state_checker.h"

#include <atomic>
#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "framework/base/thread_base.h"
#include "kernel/alarms/daily_arm_jobs.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/cust_checker_flags.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kCheckerSecond = 1.0 / 86400;
constexpr std::int32_t kScheduleCardsPerPass = 100;
constexpr std::int32_t kRezTimeRowsPerRun = 512;
constexpr std::int32_t kAutoEndRecsPerRun = 100;
constexpr TDateTime kJobTimeLimit = 30 * kCheckerSecond;
constexpr std::int32_t kIdleSleeps = 62;
constexpr std::int32_t kCheckerSleepMs = 500;
constexpr std::int32_t kNoArmCode = 318;
constexpr std::int32_t kNoDisarmCode = 317;
constexpr std::int32_t kNoArmStateEx = 94;
constexpr std::int32_t kNoDisarmStateEx = 95;
constexpr std::int32_t kSchedulePot = 6;
constexpr std::uint32_t kScheduleClass = 0x204000;

std::mutex CheckerOwnerLock;
TThreadPtr<TKrnThrCustStateChecker> CheckerOwner;
std::atomic<TKrnThrCustStateChecker*> CheckerInstance{nullptr};

}  // namespace

TKrnThrCustStateChecker::TKrnThrCustStateChecker(void* AOwner, const TDM_44& maindb, TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, "TKrnThrCustStateChecker", std::move(Factory)) {}

TKrnThrCustStateChecker::~TKrnThrCustStateChecker() {
  // The loop uses the lists and fields of this object: it ends before they go.
  try {
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnThrCustStateChecker.Destroy", e.what());
  }
}

bool TKrnThrCustStateChecker::Paused() const { return KrnDBDefragmenting.load(); }

void TKrnThrCustStateChecker::PublishInfo() {
  TInfoSnapshot s;
  s.Armed = {FLastCustStateCheckDT, ThisDayArmedCheck, CCL_Idx, CCL_Cnt, FLastCustStateCheckInfo};
  s.DO = {FLastDOCheck, ThisDayDOCheck, DOC_Idx, DOC_Cnt, FLastDOCheckInfo};
  const std::lock_guard lock(fInfoLock);
  fPublished = std::move(s);
}

TKrnThrCustStateChecker::TInfoSnapshot TKrnThrCustStateChecker::Snapshot() {
  const std::lock_guard lock(fInfoLock);
  return fPublished;
}

void TKrnThrCustStateChecker::StartLoop() {
  fLongDelay = kCheckerSleepMs;
  FLastCustStateCheckInfo.clear();
  FLastDOCheckInfo.clear();
  const TDateTime now = KrnNow();
  FLastCustStateCheckDT = now;
  FLastDOCheck = now;
  ThisDayArmedCheck = ThisDayDOCheck = 0;
  CCL_Idx = CCL_Cnt = DOC_Idx = DOC_Cnt = GenAlarmTZ_Idx = GenAlarmTZ_Cnt = 0;
  fPolledCust = -1;
  fNextScheduleCheck = now;
  fNextRezTime = now + 30 * kCheckerSecond;
  fNextAutoEnd = now + 150 * kCheckerSecond;
  PublishInfo();
  CustCheckerLog("Запуск потока для проверки взятых...");
}

void TKrnThrCustStateChecker::RefillScheduleList() {
  TkrnCustGenAlarmTZCache* tzCards = krnCustGenAlarmTZCache.load();
  if (GenAlarmTZ_Cnt >= 1 || tzCards == nullptr) return;
  SetExecPosition(200);
  GenAlarmTZ_Idx = GenAlarmTZ_Cnt2 = GenAlarmTZ_CntAlarm = 0;
  fScheduleMs = 0;
  GenAlarmTZCL.assign(static_cast<std::size_t>(std::max(tzCards->Count(), 0)), 0);
  GenAlarmTZ_Cnt = tzCards->Get_AllCust(GenAlarmTZCL);
  GenAlarmTZCL.resize(static_cast<std::size_t>(std::max(GenAlarmTZ_Cnt, 0)));
  if (GenAlarmTZ_Cnt > 0)
    CustCheckerLog(Format("Получен список карточек для проверки взятых/снятых вне режимное / в режимное время (%d).",
                          GenAlarmTZ_Cnt));
}

std::int32_t TKrnThrCustStateChecker::DoPass() {
  fWork = 0;
  auto lock = LockModule();
  TDM_44* dm = Module();
  if (dm == nullptr) return 0;
  ManualArmPoll(*dm);
  RefillScheduleList();
  LongTermGuardJob(*dm);
  if (kcusts.load() != nullptr && GenAlarmTZ_Cnt >= 1 && fNextScheduleCheck <= KrnNow()) ScheduleCheck(*dm);
  if (fNextRezTime <= KrnNow()) ReserveTimeJob(*dm);
  if (fNextAutoEnd <= KrnNow()) AutoEndJob(*dm);
  SetExecPosition(0);
  PublishInfo();
  return fWork;
}

void TKrnThrCustStateChecker::ScheduleCheck(TDM_44& DM) {
  SetExecPosition(300);
  if (GenAlarmTZ_Idx == 0 && KrnLogCustCheckerGenAlarmTZ.load())
    CustCheckerLog(Format("Запуск проверки карточек взятых вне /снятых в время. В списке для проверки - %d.",
                          GenAlarmTZ_Cnt));
  const TDateTime start = KrnNow();
  for (std::int32_t n = 0; n < kScheduleCardsPerPass && GenAlarmTZ_Idx < GenAlarmTZ_Cnt; ++n) {
    if (Paused()) break;
    SetExecPosition(320);
    ScheduleCheckCard(DM, GenAlarmTZCL[static_cast<std::size_t>(GenAlarmTZ_Idx++)]);
  }
  fScheduleMs += MilliSecondsBetween(KrnNow(), start);
  if (GenAlarmTZ_Idx < GenAlarmTZ_Cnt) {
    ++fWork;
    return;
  }
  SetExecPosition(400);
  if (KrnLogCustCheckerGenAlarmTZ.load()) {
    SetExecPosition(410);
    CustCheckerLog(Format("Закончена проверка карточек взятых вне / снятых в режимное время. Проверено %d (из них %d "
                          "прошли полный цикл проверки) карточек за %d мс.",
                          GenAlarmTZ_Cnt, GenAlarmTZ_Cnt2, static_cast<std::int32_t>(fScheduleMs)));
    if (GenAlarmTZ_CntAlarm > 0)
      CustCheckerLog(Format("При проверке карточек взятых вне / снятых в режимное время сгенерировано тревог - %d.",
                            GenAlarmTZ_CntAlarm));
  }
  GenAlarmTZ_Cnt = GenAlarmTZ_Idx = 0;
  // The start of the next minute.
  const TDateTime next = KrnNow() + 60 * kCheckerSecond;
  fNextScheduleCheck = std::floor(next * 1440.0 + 1e-9) / 1440.0;
}

void TKrnThrCustStateChecker::ScheduleCheckCard(TDM_44& DM, std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  TkrnObjCh* objects = kc.load();
  if (cards == nullptr || objects == nullptr || CustId <= 0) return;
  TKrnCustRec card{};
  if (!CopyCachedCard(*cards, CustId, card)) return;
  const PKrnConfigTreeNodeRec2 bound = objects->Get_ObjectByCustId(CustId, DM.thrname);
  if (bound == nullptr || card.CustTZId <= 0) return;
  const std::int32_t nodeId = bound->id;
  if (!objects->Get_IsOnlineDevice(nodeId, false, DM.thrname)) return;
  const TDateTime now = KrnNow();
  if (card.CustStatus == 3 && card.CustStatusEx != kNoDisarmStateEx && card.CustTZId != NeverTimeId.load() &&
      card.TimeGenAlarmNoArm >= 1) {
    ++GenAlarmTZ_Cnt2;
    SetExecPosition(325);
    if (xCheckTimeZoneForGenAlarm(DM, card.CustStatusUpdateDT, now, card.CustTZId, 0, card.TimeGenAlarmNoArm)) {
      SetExecPosition(327);
      std::int32_t code = 0;
      if (xGetAlarmIdAndEvCodeByCustID(DM, CustId, kSchedulePot, code) == 0 || code != kNoArmCode) {
        SetExecPosition(329);
        RaiseScheduleAlarm(DM, nodeId, card, kNoArmCode, kNoArmStateEx, card.TimeGenAlarmNoArm);
        return;
      }
    }
  }
  if (card.CustStatus == 2 && card.CustStatusEx != kNoDisarmStateEx && card.CustTZId != AlwaysTimeId.load() &&
      card.TimeGenAlarmNoDisArm >= 1) {
    ++GenAlarmTZ_Cnt2;
    SetExecPosition(340);
    if (xCheckTimeZoneForGenAlarm(DM, card.CustStatusUpdateDT, now, card.CustTZId, 1, card.TimeGenAlarmNoDisArm)) {
      SetExecPosition(344);
      std::int32_t code = 0;
      if (xGetAlarmIdAndEvCodeByCustID(DM, CustId, kSchedulePot, code) == 0 || code != kNoDisarmCode) {
        SetExecPosition(346);
        RaiseScheduleAlarm(DM, nodeId, card, kNoDisarmCode, kNoDisarmStateEx, card.TimeGenAlarmNoDisArm);
      }
    }
  }
}

void TKrnThrCustStateChecker::RaiseScheduleAlarm(TDM_44& DM, std::int32_t NodeId, const TKrnCustRec& Card,
                                                 std::int32_t Code, std::int32_t StateEx, std::int32_t Minutes) {
  const std::uint32_t ev = DM.xLogEvent(NodeId, KrnAppObjId.load(), Code, -1, kScheduleClass, Card.ID_CUST, -1,
                                        Format("%d мин.", Minutes));
  xSmartUpdateAlarmWithStatusTecCode(DM, NodeId, Card.ID_CUST, ev, kSchedulePot, -1, Code, 4,
                                     "TKrnThrCustStateChecker.Execute");
  DM.xUpdateDeviceState(NodeId, Card.CustStatus, StateEx, -1);
  xUpdateCustState2(DM, Card.ID_CUST, Card.CustStatus, StateEx, true, 0, -1, -1, true);
  if (TkrnObjCh* objects = kc.load()) objects->GetLinksSound_GetAllProfileByEvent(Code, Card.ID_CUST);
  ++GenAlarmTZ_CntAlarm;
}

void TKrnThrCustStateChecker::ReserveTimeJob(TDM_44& DM) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  SetExecPosition(500);
  const TDateTime planned = fNextRezTime;
  const TDateTime t0 = KrnNow();
  TArmedWithOutRezTimeRec rec;
  for (std::int32_t n = 0; n < kRezTimeRowsPerRun && objects->krnArmedOutRezTime_GetRec(rec, t0); ++n) {
    SetExecPosition(510);
    xSetFlagArmedInOutRezTime(DM, rec.ObjId, rec.custId, rec.typeWork, 0, 1);
    if (KrnNow() - t0 > kJobTimeLimit) break;
  }
  if (!objects->krnArmedOutRezTime_GetRec(rec, t0 + kJobTimeLimit)) {
    fNextRezTime = t0 + kJobTimeLimit;
  } else if (rec.dt > planned) {
    fNextRezTime = rec.dt;
  } else {
    fNextRezTime = KrnNow() + 5 * kCheckerSecond;
  }
}

void TKrnThrCustStateChecker::AutoEndJob(TDM_44& DM) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  SetExecPosition(530);
  const TDateTime t0 = KrnNow();
  bool timedOut = false;
  const TFuncReactAlarmAutoEnd doReactAlarmAutoEnd = [&DM](const TKrnReactAlarmAutoEndRec& Rec) {
    if (Rec.dt > KrnNow()) return false;
    SetActionReact(DM, Rec.typeAction, Rec.idAlarm, Rec.idExec, -1, -1, -KrnAppObjId.load(), 0, "", 3);
    return true;
  };
  for (std::int32_t n = 0; n < kAutoEndRecsPerRun; ++n) {
    if (KrnNow() - t0 > kJobTimeLimit) {
      timedOut = true;
      break;
    }
    SetExecPosition(532);
    if (!objects->krnReactAlarmAutoEnd_FuncRec(0, doReactAlarmAutoEnd, true, true, true)) break;
  }
  SetExecPosition(534);
  fNextAutoEnd = KrnNow() + (timedOut ? 6 : 12) * kCheckerSecond;
}

void TKrnThrCustStateChecker::Execute() {
  StartLoop();
  std::int32_t exceptions = 0;
  while (!Terminated() && !ExitFromOurThread()) {
    try {
      SetExecPosition(539);
      const std::int32_t work = DoPass();
      if (work > 0) {
        DoSleep(false, kCheckerSleepMs);
        if (ExitFromOurThread()) break;
      } else {
        SetExecPosition(535);
        bool leave = false;
        for (std::int32_t i = 0; i < kIdleSleeps && !Terminated(); ++i) {
          DoSleep(false, kCheckerSleepMs);
          if ((leave = ExitFromOurThread())) break;
          if (fNextRezTime <= KrnNow()) break;
        }
        if (leave) break;
      }
      SetExecPosition(536);
      SetExecPosition(537);
      UpdateConnection();
      while (Paused() && !Terminated()) {
        SetExecPosition(538);
        DoSleep(false, kCheckerSleepMs);
        if (ExitFromOurThread()) break;
      }
    } catch (const std::exception& e) {
      KrnLogError("TKrnThrCustStateChecker.Execute", e.what());
      if (++exceptions >= kExceptionLimit) break;
    }
  }
  KrnCustCheckerStopped.store(true);
  CustCheckerLog("Завершение потока для проверки взятых...");
}

TKrnThrCustStateChecker* KrnCustStateChecker() noexcept { return CheckerInstance.load(); }

void InitCustChecker(void* AOwner, const TDM_44& maindb) {
  try {
    const std::lock_guard lock(CheckerOwnerLock);
    if (CheckerOwner == nullptr) {
      CheckerOwner = TThread::Create<TKrnThrCustStateChecker>(AOwner, maindb);
      CheckerInstance.store(CheckerOwner.get());
    }
    KrnCustCheckerStopped.store(false);
  } catch (const std::exception& e) {
    KrnLogError("InitCustChecker", e.what());
  }
}

void FreeCustChecker() {
  const std::lock_guard lock(CheckerOwnerLock);
  CheckerInstance.store(nullptr);
  CheckerOwner.reset();
}

std::string GetAutoActionsStateText() {
  const std::lock_guard lock(CheckerOwnerLock);
  TKrnThrCustStateChecker* checker = CheckerOwner.get();
  if (checker == nullptr) return "Поток проверки взятых ручных УО и усановки призака ДО не запущен!";
  return checker->GetCustStateCheckInfo() + "\r\n" + checker->GetDOCheckInfo();
}

}  // namespace qardoa::krn
