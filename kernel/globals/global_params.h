// The kernel's global operating parameters: one process-wide value per row of PR_PARAMS
// that the kernel uses, read at start before any worker thread runs and changed
// afterwards by a client's parameter update. Scalars are atomics and texts immutable
// snapshots, so readers take no lock. The parameter table (id, name, type, absent value,
// rule, read order) is data; the database step and the data module run its two query
// forms and hand each answer to ApplyRuleA or ApplyRuleB.
//
// Rule A: a row that converts gives a boolean (integer > 0; "= 1" types only 1), an
// integer, a time of day or a text; a missing, empty or unconvertible row gives the
// absent value (unconvertible ones are noted). Rule B: an integer takes the first column
// of the first row or -1 without one, a boolean is that integer > 0, a text the value or
// empty, a date the value; a failed read gives -1/false and a problem line.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// A text parameter: swapped whole, read as a snapshot.
class TKrnTextParam {
 public:
  TKrnTextParam() : fValue(std::make_shared<const std::string>()) {}
  std::string Get() const { return *fValue.load(std::memory_order_acquire); }
  void Set(std::string Value) {
    fValue.store(std::make_shared<const std::string>(std::move(Value)), std::memory_order_release);
  }

 private:
  std::atomic<std::shared_ptr<const std::string>> fValue;
};

extern std::atomic<bool> parAllowExtraZoneTriggers;
extern std::atomic<bool> parLineFailToOperativeGlass;
extern std::atomic<bool> parIgnoreConcentratorAlarmMask;
extern std::atomic<bool> parCheckArmAfterArmRequest;
extern std::atomic<bool> parUpdateLoopsOnCall;
extern std::atomic<bool> parTriggerOnAnyResponderLoop;
extern std::atomic<bool> parEnableHWFailWarningBanner;
extern std::atomic<bool> parShowOperatorWarningIfDogIsPaused;
extern std::atomic<std::int32_t> parHWFailWarningBannerDelay;
extern std::atomic<bool> parCheckResetOnArmMask;
extern std::atomic<bool> parForbidAutoArmNoMains;
extern std::atomic<bool> parFixArmOrDisArmWithoutCmd;
extern std::atomic<bool> parAlarmOnDisarm;
extern std::atomic<bool> parCheckArmedOnLineNoise;
extern std::atomic<bool> parAutoRearmAfterRetransmitterFail;
extern std::atomic<bool> parManualTacticCheckOn;
extern std::atomic<TDateTime> parManualTacticCheckTime;
extern std::atomic<std::int32_t> parManualTacticCheckTimeout;
extern std::atomic<bool> parAutoLongTermGuardOn;
extern std::atomic<TDateTime> parAutoLongTermGuardTime;
extern std::atomic<std::int32_t> parAutoLongTermGuardDays;
extern std::atomic<std::int32_t> parArmTriesBeforeExit;
extern std::atomic<std::int32_t> parArmTryIntervalBeforeExit;
extern std::atomic<std::int32_t> parArmTriesAfterExit;
extern std::atomic<std::int32_t> parArmTryIntervalAfterExit;
extern TKrnTextParam parDirectoryForPlans;
extern std::atomic<std::int32_t> parGsmAnswerTimeout;
extern std::atomic<bool> parTapeLoopChangesOnly;
extern std::atomic<bool> parTapeGprsConfirms;
extern std::atomic<bool> parGprsStatesToFailGlass;
extern std::atomic<bool> parAllowGsmTriggers;
extern std::atomic<bool> parSubstitutionToAlarmGlass;
extern std::atomic<bool> parPutPatrolMarksIntoGlass;
extern std::atomic<bool> parSinglePassDay;
extern std::atomic<TDateTime> OneDayPassChangeTime;
extern std::atomic<bool> parPutArmRequestsIntoGlass;
extern std::atomic<bool> parAlarmSoundOffOnAnyKey;
extern std::atomic<bool> parFailAfterTenRepeats;
extern std::atomic<bool> parTriggerToAlarmOnArmCmd;
extern std::atomic<bool> parAlarmOnUnknownAutoDisarm;
extern std::atomic<bool> parSoundOnSameZoneLoops;
extern std::atomic<std::int32_t> parYxol_SMSCmdWaitTimeout;
extern std::atomic<std::int32_t> parYxol_GPRSCmdWaitTimeout;
extern std::atomic<bool> parSmsUseCardName;
extern std::atomic<std::int32_t> parSmsObjectNameKind;
extern std::atomic<std::int32_t> parSmsZoneNameKind;
extern std::atomic<bool> parForbidArmingOutsideSecureTimeZone;
extern std::atomic<bool> parNoAutoArmOutsideSchedule;
extern std::atomic<bool> parLineFailAlarmsAsNew;
extern std::atomic<std::int32_t> parAutoHandleAlarmsAfterLineFix;
extern std::atomic<bool> parSmsKeyHolderInfo;
extern std::atomic<bool> parSmsConfiguratorZoneNames;
extern std::atomic<std::int32_t> parYxolPollPeriod;
extern std::atomic<std::int32_t> parYxolPollPeriodOnDuty;
extern std::atomic<std::int32_t> parYxolPollPeriodArmed;
extern std::atomic<std::int32_t> parYxolPollPeriodDisarmed;
extern std::atomic<std::int32_t> parYxolPollPeriodAlarm;
extern std::atomic<bool> parAutoCmdsWhileInAlarm;
extern std::atomic<bool> parRestoreRelaysOnExtenderReset;
extern std::atomic<bool> parLoadTemporaryKeys;
extern std::atomic<bool> parLoadOneTimeKeys;
extern std::atomic<bool> parAutoCrewArrival;
extern std::atomic<bool> parAutoCheckVekrakeysAfterRestart;
extern TKrnTextParam parExportFolder;
extern TKrnTextParam parExportUser;
extern TKrnTextParam parExportPassword;
extern std::atomic<std::int32_t> parLongTermResetBlockHours;
extern std::atomic<bool> parStatServicesOn;
extern std::atomic<bool> parStatContractsOn;
extern std::atomic<bool> parStrictPasswords;
extern std::atomic<std::int32_t> parBSServersMonitorTimeWaitNormal;
extern std::atomic<std::int32_t> parBSServersMonitorTimeWaitError;
extern std::atomic<std::int32_t> parBSServersMonitorRepeatError;
extern std::atomic<std::int32_t> parTowageInterrogationPeriod;
extern std::atomic<std::int32_t> parControllerTimeWaitNormal;
extern std::atomic<std::int32_t> parControllerTimeWaitError;
extern std::atomic<std::int32_t> parControllerRepeatError;
extern std::atomic<std::int32_t> parSKDControllerTimeWaitNormal;
extern std::atomic<std::int32_t> parAutoDropReqDelay;
extern std::atomic<std::int32_t> parContactIDCommTestTime;
extern std::atomic<std::int32_t> parTSCheckTime;
extern std::atomic<std::int32_t> parMaxTimeWaitForSendCommand;
extern std::atomic<bool> parUnknownPIN2Alarm;
extern std::atomic<bool> parImmediateDamage2Alarm;
extern std::atomic<bool> parDisableArmingOnInvalidContracts;
extern std::atomic<bool> parAutoArmingAfterArmTest;
extern std::atomic<bool> parUseDateTimeIntervalForBlockedContracts;
extern std::atomic<bool> parShowWarningIfDogIsNotActive;
extern std::atomic<bool> parShowDogRegDate;
extern std::atomic<bool> parShowWarningIfDogIsNotProlonged;
extern std::atomic<bool> parShowDateProlonged;
extern std::atomic<TDateTime> parDogProlongationDate;
extern std::atomic<std::int32_t> parDefaultElectricanJob;
extern std::atomic<std::int32_t> parDefaultElectricanDep;
extern TKrnTextParam parHowToShowCityInAddress;
extern TKrnTextParam parHowToShowAOInAddress;
extern TKrnTextParam parHowToShowStreetInAddress;
extern TKrnTextParam parHowToShowHouseInAddress;
extern TKrnTextParam parHowToShowKorpusInAddress;
extern TKrnTextParam parHowToShowBSInAddress;
extern TKrnTextParam parHowToShowFlatInAddress;
extern TKrnTextParam parHowToShowKvartalInAddress;
extern TKrnTextParam parHowToShowBuildingInAddress;
extern std::atomic<std::int32_t> parBlankForFndPersByNone;
extern std::atomic<std::int32_t> parBlankForFndPersByAz;
extern std::atomic<std::int32_t> parBlankForFndPersByDep;
extern std::atomic<std::int32_t> parBlankForFndPersByJob;
extern std::atomic<std::int32_t> parBlankForFndPersByAzAndDep;
extern std::atomic<std::int32_t> parBlankForFndPersByAzAndJob;
extern std::atomic<std::int32_t> parBlankForFndPersByDepAndAz;
extern std::atomic<std::int32_t> parBlankForFndPersByJobAndAz;
extern std::atomic<std::int32_t> parMaxCarSpeed;
extern std::atomic<std::int32_t> parWayPointCheckPeriod;
extern std::atomic<std::int32_t> parConnectionValidCheckPeriod;
extern std::atomic<std::int32_t> parProstoy;
extern std::atomic<bool> parSendYxol_03_SMS_OnGPRS_Disconnect;
extern std::atomic<bool> parDisarmedYxol03_NoResponseAlarm;
extern std::atomic<bool> parArmedYxol03_NoResponseAlarm;
extern std::atomic<std::int32_t> parUpdateNotCompareVersionKernelAndHalvek;
extern std::atomic<std::int32_t> parUpdateNotCompareVersionKernelAndMPO;
extern std::atomic<std::int32_t> parAuthUseUSBReader;
// Parameter 586: alarms may be handed to the emergency-dispatch service 112.
extern std::atomic<bool> parEnableReact112;
// The objects of the arming tactics (type 243, NCN 1, 2, 3); -1 when none exists.
extern std::atomic<std::int32_t> TacticArmAtOnceId;
extern std::atomic<std::int32_t> TacticArmAfterExitId;
extern std::atomic<std::int32_t> TacticArmWithDelayId;

// Set right after parUnknownPIN2Alarm is read; it has no row of its own.
extern std::atomic<bool> parDamage2Alarm;

// Flags of the customer state machine and the hardware tester; bit 4 follows parameter 53.
extern std::atomic<std::int32_t> AlarmGlassFlags;
inline constexpr std::int32_t kAlarmGlassLineFailBit = 16;
// Next change of the daily password: today at OneDayPassChangeTime, set when 581 is read.
extern std::atomic<TDateTime> OneDayPassNextChange;
// Failed logins before a ban (PR_PARAMS 589) and the ban time (590).
extern std::atomic<std::int32_t> maxCntBadAuth;
extern std::atomic<std::int32_t> timeBanForBadAuth;
inline constexpr std::int32_t kMaxCntBadAuthId = 589;
inline constexpr std::int32_t kTimeBanForBadAuthId = 590;
// Special objects; -1 when none exists.
extern std::atomic<std::int32_t> AlwaysTimeId;       // type 220, number 2
extern std::atomic<std::int32_t> NeverTimeId;        // type 220, number 1
extern std::atomic<std::int32_t> AccEveryWhereId;    // type 221, number 2
extern std::atomic<std::int32_t> SinglePassTypeId1;  // type 203, number 1
extern std::atomic<std::int32_t> SinglePassTypeId2;  // type 203, number 2
extern std::atomic<std::int32_t> SinglePassTypeId3;  // type 203, number 3

enum class TParamType : std::uint8_t { Bool, BoolEq1, Int, Time, Text, Date };
enum class TParamRule : std::uint8_t { A, B };

using TParamValueRef = std::variant<std::atomic<bool>*, std::atomic<std::int32_t>*,
                                    std::atomic<TDateTime>*, TKrnTextParam*, std::nullptr_t>;

struct TGlobalParamDef {
  std::int32_t Id;
  std::string_view Name;  // empty for 586, which has no value of its own
  TParamType Type;
  std::string_view Absent;  // rule A: the value of a missing row, as text
  TParamRule Rule;
  TParamValueRef Value;
};

// Rule A in its read order, then rule B in its read order.
std::span<const TGlobalParamDef> GlobalParamTable();
// The rule-A or rule-B part alone, in read order.
std::span<const TGlobalParamDef> GlobalParamsOfRule(TParamRule Rule);

// "select parvalue from pr_params where id=<id>"
std::string RuleASql(std::int32_t Id);
// "select PARVALUE from PR_PARAMS where ID=<id>"
std::string RuleBSql(std::int32_t Id);
// The rule-B query asking for LABEL instead.
std::string RuleBLabelSql(std::int32_t Id);
// "<UNKNOWN><id=<id>>": the label of a row whose label cannot be read either.
std::string UnknownParamLabel(std::int32_t Id);
// "select id from objects where (NCNTYPE=<type>) and (NCN=<number>)"
std::string SpecialObjectSql(std::int32_t NcnType, std::int32_t Ncn);
// "  - Не смогли открыть транзакцию для чтения параметров системы из БД"
std::string_view RuleATransactionProblem();

// What the rule-B reads found wrong: the labels joined by ";" and one line per failure.
struct TParamProblems {
  std::string List;
  std::string Lines;
  bool Empty() const noexcept { return List.empty(); }
};

// Applies a rule-A answer (the PARVALUE of the row, none without a row). Parameter 586
// has no value here: its boolean comes back through Handed for the data module.
void ApplyRuleA(const TGlobalParamDef& Def, const std::optional<std::string>& ParValue,
                TParamProblems& Problems, bool* Handed = nullptr);
// Applies a rule-B answer: the first column of the first row (none without a row), or a
// failed read with the parameter's Label.
void ApplyRuleB(const TGlobalParamDef& Def, const std::optional<std::string>& FirstColumn,
                bool ReadFailed, std::string_view Label, TParamProblems& Problems);
// The closing line of the start-up read.
std::string RuleBSummary(const TParamProblems& Problems);
// A security parameter (589, 590): a value below 0 keeps the current one.
void ApplySecurityParam(std::atomic<std::int32_t>& Param, std::optional<std::int32_t> Value);

// The parameter documents for clients: "<PARAMS>…</PARAMS>", one element per value.
// ForRequestServer adds parAutoCheckVekrakeysAfterRestart.
std::string ClientParamsDocument(bool ForRequestServer);
std::string ClientParamsDocument2();

}  // namespace qardoa::krn
