// Scheduled tasks as the kernel loads them from its database (a task, its actions and its
// user periods), the report of one executed action, the header of a prepared report file
// and the intervals of a time zone. Packed unless said otherwise; records holding arrays
// or references live in memory only, the report header is written to files byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/packed_array.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

enum TSchedule : std::uint8_t {
  schNone,
  schDaily,
  schWeekly,
  schMonthly,
  schAnnually,
  schPeriodically,
  schDisposable,
  schTemporary,
  schManual,
};

enum TTypeActions : std::uint8_t {
  taNone,
  taRunScript,
  taRunReport,
  taRunSkdExport,    // export of access-control events
  taRunListFailure,  // list of failures
};

enum TResultExec : std::uint8_t { reNone, reSuccess, reError, reExec };

enum TEvExecTimer : std::uint8_t { actNone, actExecAction, actCalcDTExecAction };

enum TTypeTask : std::uint8_t { ttUser, ttSystem };

enum TModifyPeriod : std::uint8_t {
  mfNone,
  mfPlusDay,
  mfNumMonth,
  mfNumYear,
  mfDivTwoNumWeek,
  mfPlusWeek,
  mfNumDayMonth,
  mfPlusMonth,
  mfDivTwoNumMonth,
  mfDayWeek,
  mfDayMonth,
  mfWeekMonth,
};

enum TUserActionReport : std::uint8_t {
  uarUnknown,
  uarOperRepPreview,
  uarTimerRepPreview,
  uarTimerRepPrint,
};

enum THistoryGetType : std::uint8_t { gtOperative, gtPeriod };

enum THistoryTypeZapros : std::uint8_t {
  gtzOperative,
  gtzToday,
  gtzYesterday,
  gtzToStartWeek,
  gtzPeriod,
  gtzDate,
  gtzAddPeriodOneHour,
  gtzAddPeriodTwoHour,
  gtzAddPeriodOneDay,
};

#pragma pack(push, 1)

// One period value; its one-number form is unpacked by KrnUnpackPeriodInfo.
struct TPeriodInfoRec {
  std::uint8_t value = 0;
  TModifyPeriod typeModif = mfNone;
  std::uint16_t valueModif = 0;
};
static_assert(sizeof(TPeriodInfoRec) == 4);
static_assert(offsetof(TPeriodInfoRec, valueModif) == 2);

struct TScheduleTimeRec {
  TDateTime execTime = 0;
};
static_assert(sizeof(TScheduleTimeRec) == 8);

struct TSchedulePeriodRec {
  std::int32_t idPeriod = 0;
  std::int32_t period = 0;
};
static_assert(sizeof(TSchedulePeriodRec) == 8);

using TarrSchedulePeriods = TPackedArray<TSchedulePeriodRec>;
using TarrScheduleTimes = TPackedArray<TScheduleTimeRec>;

// One schedule of a task.
struct TScheduleUserPeriodRec {
  std::int32_t idSUP = 0;
  TSchedule typeSchedule = schNone;
  std::int32_t deltaTime = 0;
  std::int32_t repeatTime = 0;
  std::int32_t repeatCount = 0;
  TDateTime lastExecDT = 0;
  TResultExec resultLastExec = reNone;
  TarrSchedulePeriods execPeriods;
  TarrScheduleTimes execTimes;
  std::int32_t nextExecActionNum = 0;
  TShortStr<200> fstrResultLastExec{};

  std::string GetstrResultLastExec() const { return fstrResultLastExec.Get(); }
  void SetstrResultLastExec(std::string_view Value) { fstrResultLastExec.Set(Value); }
};
static_assert(sizeof(TScheduleUserPeriodRec) == 247);
static_assert(offsetof(TScheduleUserPeriodRec, typeSchedule) == 4);
static_assert(offsetof(TScheduleUserPeriodRec, lastExecDT) == 17);
static_assert(offsetof(TScheduleUserPeriodRec, resultLastExec) == 25);
static_assert(offsetof(TScheduleUserPeriodRec, execPeriods) == 26);
static_assert(offsetof(TScheduleUserPeriodRec, execTimes) == 34);
static_assert(offsetof(TScheduleUserPeriodRec, nextExecActionNum) == 42);
static_assert(offsetof(TScheduleUserPeriodRec, fstrResultLastExec) == 46);

// One action of a task.
struct TScheduleActionRec {
  std::int32_t idAction = 0;
  std::int32_t idOwner = 0;
  std::int32_t OrderExec = 0;
  std::int32_t intParam1 = 0;
  TTypeActions typeOwner = taNone;
  bool markDel = false;
  void* pParam = nullptr;  // further parameters, kept by their owner
  TDateTime lastSuccExecDT = 0;
  TShortStr<200> fname{};
  TShortStr<100> fstrParam2{};
  std::int32_t IntParamDeltaTime = 0;

  std::string GetstrParam2() const { return fstrParam2.Get(); }
  void SetstrParam2(std::string_view Value) { fstrParam2.Set(Value); }
};
static_assert(sizeof(TScheduleActionRec) == 340);
static_assert(offsetof(TScheduleActionRec, typeOwner) == 16);
static_assert(offsetof(TScheduleActionRec, markDel) == 17);
static_assert(offsetof(TScheduleActionRec, pParam) == 18);
static_assert(offsetof(TScheduleActionRec, lastSuccExecDT) == 26);
static_assert(offsetof(TScheduleActionRec, fname) == 34);
static_assert(offsetof(TScheduleActionRec, fstrParam2) == 235);
static_assert(offsetof(TScheduleActionRec, IntParamDeltaTime) == 336);

using TarrScheduleActions = TPackedArray<TScheduleActionRec>;
using TarrScheduleUserPeriods = TPackedArray<TScheduleUserPeriodRec>;

// One scheduled task.
struct TScheduleTaskRec {
  std::int32_t idSchTask = 0;
  TTypeTask type_ = ttUser;
  std::uint8_t active = 0;
  TarrScheduleActions actions;
  TarrScheduleUserPeriods userPeriods;
  bool stopOnError = false;      // stop the task at the first failed action
  bool continueOnError = false;  // go on after a failed action
  TDateTime startDate = 0;
  TDateTime finishDate = 0;
  TShortStr<100> fname{};
  TShortStr<200> fcomment{};

  std::string Getname() const { return fname.Get(); }
  void Setname(std::string_view Value) { fname.Set(Value); }
  void Setcomment(std::string_view Value) { fcomment.Set(Value); }
};
static_assert(sizeof(TScheduleTaskRec) == 342);
static_assert(offsetof(TScheduleTaskRec, actions) == 6);
static_assert(offsetof(TScheduleTaskRec, userPeriods) == 14);
static_assert(offsetof(TScheduleTaskRec, stopOnError) == 22);
static_assert(offsetof(TScheduleTaskRec, startDate) == 24);
static_assert(offsetof(TScheduleTaskRec, fname) == 40);
static_assert(offsetof(TScheduleTaskRec, fcomment) == 141);

// The report of one executed action.
struct TScheduleTaskActionInfo {
  std::int32_t uidTimerTask = 0;
  std::int32_t idTaskInList = 0;
  std::int32_t idTasks = 0;
  TTypeActions typeAction = taNone;
  std::int32_t idOwner = 0;
  std::uint8_t resultExecAction = 0;
  TDateTime dtExecAction = 0;
  std::uint64_t linkToSend = 0;  // link handle of the client to tell
};
static_assert(sizeof(TScheduleTaskActionInfo) == 34);
static_assert(offsetof(TScheduleTaskActionInfo, idOwner) == 13);
static_assert(offsetof(TScheduleTaskActionInfo, resultExecAction) == 17);
static_assert(offsetof(TScheduleTaskActionInfo, dtExecAction) == 18);
static_assert(offsetof(TScheduleTaskActionInfo, linkToSend) == 26);

inline constexpr std::uint16_t kReportFileMagic = 14906;  // "::"
inline constexpr std::uint16_t kReportFileVersion = 4;

// The header of a prepared report file (".frp"); the prepared report stream follows it.
struct TReportFileHeader3 {
  std::uint16_t MagicBytes = kReportFileMagic;
  std::uint16_t HeaderLen = 371;
  std::uint16_t ReportVersion = kReportFileVersion;
  TShortStr<255> fReportName{};
  TDateTime ReportDate = 0;
  TShortStr<100> fFileName{};

  void SetReportName(std::string_view Value) { fReportName.Set(Value); }
  std::string GetFileName() const { return fFileName.Get(); }
  void SetFileName(std::string_view Value) { fFileName.Set(Value); }
};
static_assert(sizeof(TReportFileHeader3) == 371);
static_assert(offsetof(TReportFileHeader3, fReportName) == 6);
static_assert(offsetof(TReportFileHeader3, ReportDate) == 262);
static_assert(offsetof(TReportFileHeader3, fFileName) == 270);

// The earlier header, without magic, length and version.
struct TReportFileHeader {
  TShortStr<255> fReportName{};
  TDateTime ReportDate = 0;
  TShortStr<100> fFileName{};

  void SetReportName(std::string_view Value) { fReportName.Set(Value); }
  std::string GetFileName() const { return fFileName.Get(); }
  void SetFileName(std::string_view Value) { fFileName.Set(Value); }
};
static_assert(sizeof(TReportFileHeader) == 365);
static_assert(offsetof(TReportFileHeader, ReportDate) == 256);
static_assert(offsetof(TReportFileHeader, fFileName) == 264);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TReportFileHeader3> = true;
template <>
inline constexpr bool kPlainBytesRecord<TReportFileHeader> = true;

// One interval of a time zone (in memory only).
struct TTimeInterval {
  std::int32_t i_StartHour = 0;
  std::int32_t i_EndHour = 0;
  std::int32_t i_StartMinute = 0;
  std::int32_t i_EndMinute = 0;
  bool i_IsAlwayArmed = false;
  bool i_IsAlwayDisArm = false;
  bool i_IsHoliday1 = false;
  bool i_IsHoliday2 = false;
  bool i_IsMonday = false;
  bool i_IsTuesday = false;
  bool i_IsWednesday = false;
  bool i_IsThursday = false;
  bool i_IsFriday = false;
  bool i_IsSaturday = false;
  bool i_IsSunday = false;
  std::int32_t i_StatusHoliday = 0;
};

// The interval's flag of a weekday, 1 Sunday to 7 Saturday; false for any other number.
inline bool WeekdayFlag(const TTimeInterval& Interval, std::int32_t DayOfWeek) noexcept {
  switch (DayOfWeek) {
    case 1: return Interval.i_IsSunday;
    case 2: return Interval.i_IsMonday;
    case 3: return Interval.i_IsTuesday;
    case 4: return Interval.i_IsWednesday;
    case 5: return Interval.i_IsThursday;
    case 6: return Interval.i_IsFriday;
    case 7: return Interval.i_IsSaturday;
    default: return false;
  }
}

struct TTimeIntervalDT {
  TDateTime startDT = 0;
  TDateTime endDT = 0;
};

// A day order (in memory only).
struct TDayNariad {
  std::int32_t DNID = 0;
  TDateTime DNDT = 0;
};

}  // namespace qardoa::krn
