// The customer arm-state checker (TKrnThrCustStateChecker): one kernel database thread that
// runs five periodic jobs in one loop: the schedule check of cards against their regime
// time (once a minute), the daily manual-arm poll, the daily long-term-guard flag, the
// armed in/out reserve-time timetable and the automatic ending of reaction alarms. It also
// gives the state texts of the two daily jobs for the operator request 1088.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

struct TKrnCustRec;

class TKrnThrCustStateChecker : public TGlobalThread {
 public:
  static constexpr std::int32_t kExceptionLimit = 33;

  TKrnThrCustStateChecker(void* AOwner, const TDM_44& maindb, TModuleFactory Factory = {});
  ~TKrnThrCustStateChecker() override;

  // The state texts of the daily jobs, built from a snapshot of the checker's fields.
  std::string GetCustStateCheckInfo();
  std::string GetDOCheckInfo();

  // The loop's start: texts cleared, run times now, the first schedule check due at once,
  // the reserve-time job in 30 s and the auto-end job in 150 s.
  void StartLoop();
  // One pass of the loop, jobs in order; the work it did (0: the thread may idle). Virtual
  // so that the loop's handling of a failing pass can be driven from outside.
  virtual std::int32_t DoPass();
  // When the reserve-time job is due next.
  TDateTime NextReserveTimeRun() const noexcept { return fNextRezTime; }

 protected:
  void Execute() override;

 private:
  // The run times and counters the state texts read, copied under fInfoLock.
  struct TDailyInfo {
    TDateTime Last = 0;
    std::int32_t DayCount = 0;
    std::int32_t Idx = 0;
    std::int32_t Cnt = 0;
    std::string Text;
  };
  struct TInfoSnapshot {
    TDailyInfo Armed;
    TDailyInfo DO;
  };

  // Jobs of the loop.
  void ManualArmPoll(TDM_44& DM);
  void RefillScheduleList();
  void LongTermGuardJob(TDM_44& DM);
  void ScheduleCheck(TDM_44& DM);
  void ScheduleCheckCard(TDM_44& DM, std::int32_t CustId);
  void RaiseScheduleAlarm(TDM_44& DM, std::int32_t NodeId, const TKrnCustRec& Card, std::int32_t Code,
                          std::int32_t StateEx, std::int32_t Minutes);
  void ReserveTimeJob(TDM_44& DM);
  void AutoEndJob(TDM_44& DM);

  // The daily rule of jobs 2 and 3.
  bool DailyJobDue(TDateTime Last, std::int32_t& DayCount, TDateTime TimeOfDay) const;
  void FinishArmedRun(TDM_44& DM);
  void CheckPolledCard(TDM_44& DM);
  void PollNextCard(TDM_44& DM);
  // The long-term-guard steps of one card.
  void CheckDOCard(TDM_44& DM, std::int32_t CustId, TDateTime Threshold, std::string& Sql);
  // 2 when every card of the card's device is armed and collected into Ids, else 1 (Ids
  // empty).
  std::int32_t Get_AllCustIdByObj(std::int32_t CustId, Tabc& Ids);
  bool AddCustIdIfArmed(std::int32_t CustId, const char* Kind, Tabc& Ids);
  void SetAlwaysGuardedFlag(TDM_44& DM, std::int32_t CustId, std::string& Sql);
  // Publishes the fields the state texts read.
  void PublishInfo();
  TInfoSnapshot Snapshot();
  bool Paused() const;

  Tabc CheckedCL;
  Tabc DOCL;
  Tabc GenAlarmTZCL;
  TDateTime FLastCustStateCheckDT = 0;
  TDateTime FLastDOCheck = 0;
  std::string FLastCustStateCheckInfo;
  std::string FLastDOCheckInfo;
  std::int32_t ThisDayDOCheck = 0;
  std::int32_t ThisDayArmedCheck = 0;
  std::int32_t CCL_Idx = 0;
  std::int32_t CCL_Cnt = 0;
  std::int32_t DOC_Idx = 0;
  std::int32_t DOC_Cnt = 0;
  std::int32_t GenAlarmTZ_Cnt = 0;
  std::int32_t GenAlarmTZ_Idx = 0;
  std::int32_t GenAlarmTZ_Cnt2 = 0;
  std::int32_t GenAlarmTZ_CntAlarm = 0;

  // Loop state.
  TDateTime fNextScheduleCheck = 0;
  TDateTime fNextRezTime = 0;
  TDateTime fNextAutoEnd = 0;
  std::int32_t fPolledCust = -1;
  TDateTime fPollStart = 0;
  std::int32_t fArmedChecked = 0;
  std::int32_t fArmedNotArmed = 0;
  TDateTime fArmedRunStart = 0;
  std::int32_t fDOFlagged = 0;
  TDateTime fDORunStart = 0;
  std::int64_t fScheduleMs = 0;
  std::int32_t fWork = 0;

  std::mutex fInfoLock;
  TInfoSnapshot fPublished;
};

// Creates the checker (or only resets its priority when it runs) and clears the stopped
// flag; called once by the kernel start.
void InitCustChecker(void* AOwner, const TDM_44& maindb);
// Stops the checker and waits for it.
void FreeCustChecker();
// The checker, null when not running.
TKrnThrCustStateChecker* KrnCustStateChecker() noexcept;
// The answer text of request 1088.
std::string GetAutoActionsStateText();

}  // namespace qardoa::krn
