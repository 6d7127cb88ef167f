#include "kernel/globals/global_params.h"

#include <cmath>
#include <exception>

#include "framework/text/conversions.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {

std::atomic<bool> parAllowExtraZoneTriggers{false};
std::atomic<bool> parLineFailToOperativeGlass{false};
std::atomic<bool> parIgnoreConcentratorAlarmMask{false};
std::atomic<bool> parCheckArmAfterArmRequest{false};
std::atomic<bool> parUpdateLoopsOnCall{false};
std::atomic<bool> parTriggerOnAnyResponderLoop{false};
std::atomic<bool> parEnableHWFailWarningBanner{false};
std::atomic<bool> parShowOperatorWarningIfDogIsPaused{false};
std::atomic<std::int32_t> parHWFailWarningBannerDelay{3};
std::atomic<bool> parCheckResetOnArmMask{true};
std::atomic<bool> parForbidAutoArmNoMains{false};
std::atomic<bool> parFixArmOrDisArmWithoutCmd{false};
std::atomic<bool> parAlarmOnDisarm{false};
std::atomic<bool> parCheckArmedOnLineNoise{false};
std::atomic<bool> parAutoRearmAfterRetransmitterFail{false};
std::atomic<bool> parManualTacticCheckOn{false};
std::atomic<TDateTime> parManualTacticCheckTime{23.0 / 24};
std::atomic<std::int32_t> parManualTacticCheckTimeout{15};
std::atomic<bool> parAutoLongTermGuardOn{false};
std::atomic<TDateTime> parAutoLongTermGuardTime{3.0 / 24};
std::atomic<std::int32_t> parAutoLongTermGuardDays{3};
std::atomic<std::int32_t> parArmTriesBeforeExit{1};
std::atomic<std::int32_t> parArmTryIntervalBeforeExit{15};
std::atomic<std::int32_t> parArmTriesAfterExit{5};
std::atomic<std::int32_t> parArmTryIntervalAfterExit{20};
TKrnTextParam parDirectoryForPlans;
std::atomic<std::int32_t> parGsmAnswerTimeout{180};
std::atomic<bool> parTapeLoopChangesOnly{true};
std::atomic<bool> parTapeGprsConfirms{false};
std::atomic<bool> parGprsStatesToFailGlass{false};
std::atomic<bool> parAllowGsmTriggers{false};
std::atomic<bool> parSubstitutionToAlarmGlass{false};
std::atomic<bool> parPutPatrolMarksIntoGlass{false};
std::atomic<bool> parSinglePassDay{false};
std::atomic<TDateTime> OneDayPassChangeTime{8.0 / 24};
std::atomic<bool> parPutArmRequestsIntoGlass{false};
std::atomic<bool> parAlarmSoundOffOnAnyKey{false};
std::atomic<bool> parFailAfterTenRepeats{false};
std::atomic<bool> parTriggerToAlarmOnArmCmd{true};
std::atomic<bool> parAlarmOnUnknownAutoDisarm{true};
std::atomic<bool> parSoundOnSameZoneLoops{true};
std::atomic<std::int32_t> parYxol_SMSCmdWaitTimeout{3};
std::atomic<std::int32_t> parYxol_GPRSCmdWaitTimeout{3};
std::atomic<bool> parSmsUseCardName{false};
std::atomic<std::int32_t> parSmsObjectNameKind{2};
std::atomic<std::int32_t> parSmsZoneNameKind{3};
std::atomic<bool> parForbidArmingOutsideSecureTimeZone{false};
std::atomic<bool> parNoAutoArmOutsideSchedule{false};
std::atomic<bool> parLineFailAlarmsAsNew{false};
std::atomic<std::int32_t> parAutoHandleAlarmsAfterLineFix{0};
std::atomic<bool> parSmsKeyHolderInfo{false};
std::atomic<bool> parSmsConfiguratorZoneNames{false};
std::atomic<std::int32_t> parYxolPollPeriod{60};
std::atomic<std::int32_t> parYxolPollPeriodOnDuty{60};
std::atomic<std::int32_t> parYxolPollPeriodArmed{60};
std::atomic<std::int32_t> parYxolPollPeriodDisarmed{60};
std::atomic<std::int32_t> parYxolPollPeriodAlarm{60};
std::atomic<bool> parAutoCmdsWhileInAlarm{false};
std::atomic<bool> parRestoreRelaysOnExtenderReset{false};
std::atomic<bool> parLoadTemporaryKeys{false};
std::atomic<bool> parLoadOneTimeKeys{false};
std::atomic<bool> parAutoCrewArrival{false};
std::atomic<bool> parAutoCheckVekrakeysAfterRestart{false};
TKrnTextParam parExportFolder;
TKrnTextParam parExportUser;
TKrnTextParam parExportPassword;
std::atomic<std::int32_t> parLongTermResetBlockHours{0};
std::atomic<bool> parStatServicesOn{false};
std::atomic<bool> parStatContractsOn{false};
std::atomic<bool> parStrictPasswords{false};
std::atomic<std::int32_t> parBSServersMonitorTimeWaitNormal{0};
std::atomic<std::int32_t> parBSServersMonitorTimeWaitError{0};
std::atomic<std::int32_t> parBSServersMonitorRepeatError{0};
std::atomic<std::int32_t> parTowageInterrogationPeriod{0};
std::atomic<std::int32_t> parControllerTimeWaitNormal{0};
std::atomic<std::int32_t> parControllerTimeWaitError{0};
std::atomic<std::int32_t> parControllerRepeatError{0};
std::atomic<std::int32_t> parSKDControllerTimeWaitNormal{0};
std::atomic<std::int32_t> parAutoDropReqDelay{0};
std::atomic<std::int32_t> parContactIDCommTestTime{0};
std::atomic<std::int32_t> parTSCheckTime{0};
std::atomic<std::int32_t> parMaxTimeWaitForSendCommand{0};
std::atomic<bool> parUnknownPIN2Alarm{false};
std::atomic<bool> parImmediateDamage2Alarm{false};
std::atomic<bool> parDisableArmingOnInvalidContracts{false};
std::atomic<bool> parAutoArmingAfterArmTest{false};
std::atomic<bool> parUseDateTimeIntervalForBlockedContracts{false};
std::atomic<bool> parShowWarningIfDogIsNotActive{false};
std::atomic<bool> parShowDogRegDate{false};
std::atomic<bool> parShowWarningIfDogIsNotProlonged{false};
std::atomic<bool> parShowDateProlonged{false};
std::atomic<TDateTime> parDogProlongationDate{0};
std::atomic<std::int32_t> parDefaultElectricanJob{0};
std::atomic<std::int32_t> parDefaultElectricanDep{0};
TKrnTextParam parHowToShowCityInAddress;
TKrnTextParam parHowToShowAOInAddress;
TKrnTextParam parHowToShowStreetInAddress;
TKrnTextParam parHowToShowHouseInAddress;
TKrnTextParam parHowToShowKorpusInAddress;
TKrnTextParam parHowToShowBSInAddress;
TKrnTextParam parHowToShowFlatInAddress;
TKrnTextParam parHowToShowKvartalInAddress;
TKrnTextParam parHowToShowBuildingInAddress;
std::atomic<std::int32_t> parBlankForFndPersByNone{0};
std::atomic<std::int32_t> parBlankForFndPersByAz{0};
std::atomic<std::int32_t> parBlankForFndPersByDep{0};
std::atomic<std::int32_t> parBlankForFndPersByJob{0};
std::atomic<std::int32_t> parBlankForFndPersByAzAndDep{0};
std::atomic<std::int32_t> parBlankForFndPersByAzAndJob{0};
std::atomic<std::int32_t> parBlankForFndPersByDepAndAz{0};
std::atomic<std::int32_t> parBlankForFndPersByJobAndAz{0};
std::atomic<std::int32_t> parMaxCarSpeed{0};
std::atomic<std::int32_t> parWayPointCheckPeriod{0};
std::atomic<std::int32_t> parConnectionValidCheckPeriod{0};
std::atomic<std::int32_t> parProstoy{0};
std::atomic<bool> parSendYxol_03_SMS_OnGPRS_Disconnect{false};
std::atomic<bool> parDisarmedYxol03_NoResponseAlarm{false};
std::atomic<bool> parArmedYxol03_NoResponseAlarm{false};
std::atomic<std::int32_t> parUpdateNotCompareVersionKernelAndHalvek{0};
std::atomic<std::int32_t> parUpdateNotCompareVersionKernelAndMPO{0};
std::atomic<std::int32_t> parAuthUseUSBReader{0};
std::atomic<bool> parEnableReact112{false};
std::atomic<std::int32_t> TacticArmAtOnceId{-1};
std::atomic<std::int32_t> TacticArmAfterExitId{-1};
std::atomic<std::int32_t> TacticArmWithDelayId{-1};
std::atomic<bool> parDamage2Alarm{false};
std::atomic<std::int32_t> AlarmGlassFlags{111};
std::atomic<TDateTime> OneDayPassNextChange{0};
std::atomic<std::int32_t> maxCntBadAuth{3};
std::atomic<std::int32_t> timeBanForBadAuth{5};
std::atomic<std::int32_t> AlwaysTimeId{-1};
std::atomic<std::int32_t> NeverTimeId{-1};
std::atomic<std::int32_t> AccEveryWhereId{-1};
std::atomic<std::int32_t> SinglePassTypeId1{-1};
std::atomic<std::int32_t> SinglePassTypeId2{-1};
std::atomic<std::int32_t> SinglePassTypeId3{-1};

namespace {

const TGlobalParamDef kParams[] = {
    {87, "parAllowExtraZoneTriggers", TParamType::Bool, "0", TParamRule::A, &parAllowExtraZoneTriggers},
    {53, "parLineFailToOperativeGlass", TParamType::BoolEq1, "0", TParamRule::A, &parLineFailToOperativeGlass},
    {54, "parIgnoreConcentratorAlarmMask", TParamType::Bool, "0", TParamRule::A, &parIgnoreConcentratorAlarmMask},
    {86, "parCheckArmAfterArmRequest", TParamType::Bool, "0", TParamRule::A, &parCheckArmAfterArmRequest},
    {84, "parUpdateLoopsOnCall", TParamType::Bool, "0", TParamRule::A, &parUpdateLoopsOnCall},
    {85, "parTriggerOnAnyResponderLoop", TParamType::Bool, "0", TParamRule::A, &parTriggerOnAnyResponderLoop},
    {92, "parEnableHWFailWarningBanner", TParamType::Bool, "0", TParamRule::A, &parEnableHWFailWarningBanner},
    {2, "parShowOperatorWarningIfDogIsPaused", TParamType::Bool, "0", TParamRule::A, &parShowOperatorWarningIfDogIsPaused},
    {93, "parHWFailWarningBannerDelay", TParamType::Int, "3", TParamRule::A, &parHWFailWarningBannerDelay},
    {112, "parCheckResetOnArmMask", TParamType::Bool, "1", TParamRule::A, &parCheckResetOnArmMask},
    {4, "parForbidAutoArmNoMains", TParamType::Bool, "0", TParamRule::A, &parForbidAutoArmNoMains},
    {5, "parFixArmOrDisArmWithoutCmd", TParamType::Bool, "0", TParamRule::A, &parFixArmOrDisArmWithoutCmd},
    {36, "parAlarmOnDisarm", TParamType::Bool, "0", TParamRule::A, &parAlarmOnDisarm},
    {37, "parCheckArmedOnLineNoise", TParamType::Bool, "0", TParamRule::A, &parCheckArmedOnLineNoise},
    {6, "parAutoRearmAfterRetransmitterFail", TParamType::Bool, "0", TParamRule::A, &parAutoRearmAfterRetransmitterFail},
    {300, "parManualTacticCheckOn", TParamType::Bool, "0", TParamRule::A, &parManualTacticCheckOn},
    {301, "parManualTacticCheckTime", TParamType::Time, "23:00", TParamRule::A, &parManualTacticCheckTime},
    {302, "parManualTacticCheckTimeout", TParamType::Int, "15", TParamRule::A, &parManualTacticCheckTimeout},
    {303, "parAutoLongTermGuardOn", TParamType::Bool, "0", TParamRule::A, &parAutoLongTermGuardOn},
    {304, "parAutoLongTermGuardTime", TParamType::Time, "03:00", TParamRule::A, &parAutoLongTermGuardTime},
    {305, "parAutoLongTermGuardDays", TParamType::Int, "3", TParamRule::A, &parAutoLongTermGuardDays},
    {240, "parArmTriesBeforeExit", TParamType::Int, "1", TParamRule::A, &parArmTriesBeforeExit},
    {241, "parArmTryIntervalBeforeExit", TParamType::Int, "15", TParamRule::A, &parArmTryIntervalBeforeExit},
    {242, "parArmTriesAfterExit", TParamType::Int, "5", TParamRule::A, &parArmTriesAfterExit},
    {243, "parArmTryIntervalAfterExit", TParamType::Int, "20", TParamRule::A, &parArmTryIntervalAfterExit},
    {96, "parDirectoryForPlans", TParamType::Text, "", TParamRule::A, &parDirectoryForPlans},
    {104, "parGsmAnswerTimeout", TParamType::Int, "180", TParamRule::A, &parGsmAnswerTimeout},
    {105, "parTapeLoopChangesOnly", TParamType::Bool, "1", TParamRule::A, &parTapeLoopChangesOnly},
    {140, "parTapeGprsConfirms", TParamType::Bool, "0", TParamRule::A, &parTapeGprsConfirms},
    {141, "parGprsStatesToFailGlass", TParamType::Bool, "0", TParamRule::A, &parGprsStatesToFailGlass},
    {145, "parAllowGsmTriggers", TParamType::Bool, "0", TParamRule::A, &parAllowGsmTriggers},
    {110, "parSubstitutionToAlarmGlass", TParamType::Bool, "0", TParamRule::A, &parSubstitutionToAlarmGlass},
    {111, "parPutPatrolMarksIntoGlass", TParamType::Bool, "0", TParamRule::A, &parPutPatrolMarksIntoGlass},
    {579, "parSinglePassDay", TParamType::Bool, "0", TParamRule::A, &parSinglePassDay},
    {581, "OneDayPassChangeTime", TParamType::Time, "08:00", TParamRule::A, &OneDayPassChangeTime},
    {113, "parPutArmRequestsIntoGlass", TParamType::Bool, "0", TParamRule::A, &parPutArmRequestsIntoGlass},
    {69, "parAlarmSoundOffOnAnyKey", TParamType::Bool, "0", TParamRule::A, &parAlarmSoundOffOnAnyKey},
    {114, "parFailAfterTenRepeats", TParamType::Bool, "0", TParamRule::A, &parFailAfterTenRepeats},
    {115, "parTriggerToAlarmOnArmCmd", TParamType::Bool, "1", TParamRule::A, &parTriggerToAlarmOnArmCmd},
    {116, "parAlarmOnUnknownAutoDisarm", TParamType::Bool, "1", TParamRule::A, &parAlarmOnUnknownAutoDisarm},
    {118, "parSoundOnSameZoneLoops", TParamType::Bool, "1", TParamRule::A, &parSoundOnSameZoneLoops},
    {142, "parYxol_SMSCmdWaitTimeout", TParamType::Int, "3", TParamRule::A, &parYxol_SMSCmdWaitTimeout},
    {143, "parYxol_GPRSCmdWaitTimeout", TParamType::Int, "3", TParamRule::A, &parYxol_GPRSCmdWaitTimeout},
    {7, "parSmsUseCardName", TParamType::BoolEq1, "0", TParamRule::A, &parSmsUseCardName},
    {566, "parSmsObjectNameKind", TParamType::Int, "2", TParamRule::A, &parSmsObjectNameKind},
    {567, "parSmsZoneNameKind", TParamType::Int, "3", TParamRule::A, &parSmsZoneNameKind},
    {244, "parForbidArmingOutsideSecureTimeZone", TParamType::BoolEq1, "0", TParamRule::A, &parForbidArmingOutsideSecureTimeZone},
    {525, "parNoAutoArmOutsideSchedule", TParamType::BoolEq1, "0", TParamRule::A, &parNoAutoArmOutsideSchedule},
    {245, "parLineFailAlarmsAsNew", TParamType::Bool, "0", TParamRule::A, &parLineFailAlarmsAsNew},
    {246, "parAutoHandleAlarmsAfterLineFix", TParamType::Int, "0", TParamRule::A, &parAutoHandleAlarmsAfterLineFix},
    {514, "parSmsKeyHolderInfo", TParamType::BoolEq1, "0", TParamRule::A, &parSmsKeyHolderInfo},
    {526, "parSmsConfiguratorZoneNames", TParamType::BoolEq1, "0", TParamRule::A, &parSmsConfiguratorZoneNames},
    {515, "parYxolPollPeriod", TParamType::Int, "60", TParamRule::A, &parYxolPollPeriod},
    {516, "parYxolPollPeriodOnDuty", TParamType::Int, "60", TParamRule::A, &parYxolPollPeriodOnDuty},
    {517, "parYxolPollPeriodArmed", TParamType::Int, "60", TParamRule::A, &parYxolPollPeriodArmed},
    {518, "parYxolPollPeriodDisarmed", TParamType::Int, "60", TParamRule::A, &parYxolPollPeriodDisarmed},
    {519, "parYxolPollPeriodAlarm", TParamType::Int, "60", TParamRule::A, &parYxolPollPeriodAlarm},
    {247, "parAutoCmdsWhileInAlarm", TParamType::Bool, "0", TParamRule::A, &parAutoCmdsWhileInAlarm},
    {520, "parRestoreRelaysOnExtenderReset", TParamType::Bool, "0", TParamRule::A, &parRestoreRelaysOnExtenderReset},
    {521, "parLoadTemporaryKeys", TParamType::Bool, "0", TParamRule::A, &parLoadTemporaryKeys},
    {522, "parLoadOneTimeKeys", TParamType::Bool, "0", TParamRule::A, &parLoadOneTimeKeys},
    {575, "parAutoCrewArrival", TParamType::BoolEq1, "0", TParamRule::A, &parAutoCrewArrival},
    {641, "parAutoCheckVekrakeysAfterRestart", TParamType::BoolEq1, "0", TParamRule::A, &parAutoCheckVekrakeysAfterRestart},
    {592, "parExportFolder", TParamType::Text, "", TParamRule::A, &parExportFolder},
    {593, "parExportUser", TParamType::Text, "", TParamRule::A, &parExportUser},
    {594, "parExportPassword", TParamType::Text, "", TParamRule::A, &parExportPassword},
    {595, "parLongTermResetBlockHours", TParamType::Int, "0", TParamRule::A, &parLongTermResetBlockHours},
    {598, "parStatServicesOn", TParamType::BoolEq1, "0", TParamRule::A, &parStatServicesOn},
    {599, "parStatContractsOn", TParamType::BoolEq1, "0", TParamRule::A, &parStatContractsOn},
    {639, "parStrictPasswords", TParamType::BoolEq1, "0", TParamRule::A, &parStrictPasswords},
    {586, "", TParamType::BoolEq1, "0", TParamRule::A, nullptr},
    {30, "parBSServersMonitorTimeWaitNormal", TParamType::Int, "", TParamRule::B, &parBSServersMonitorTimeWaitNormal},
    {31, "parBSServersMonitorTimeWaitError", TParamType::Int, "", TParamRule::B, &parBSServersMonitorTimeWaitError},
    {32, "parBSServersMonitorRepeatError", TParamType::Int, "", TParamRule::B, &parBSServersMonitorRepeatError},
    {33, "parTowageInterrogationPeriod", TParamType::Int, "", TParamRule::B, &parTowageInterrogationPeriod},
    {27, "parControllerTimeWaitNormal", TParamType::Int, "", TParamRule::B, &parControllerTimeWaitNormal},
    {28, "parControllerTimeWaitError", TParamType::Int, "", TParamRule::B, &parControllerTimeWaitError},
    {29, "parControllerRepeatError", TParamType::Int, "", TParamRule::B, &parControllerRepeatError},
    {91, "parSKDControllerTimeWaitNormal", TParamType::Int, "", TParamRule::B, &parSKDControllerTimeWaitNormal},
    {39, "parAutoDropReqDelay", TParamType::Int, "", TParamRule::B, &parAutoDropReqDelay},
    {97, "parContactIDCommTestTime", TParamType::Int, "", TParamRule::B, &parContactIDCommTestTime},
    {98, "parTSCheckTime", TParamType::Int, "", TParamRule::B, &parTSCheckTime},
    {57, "parMaxTimeWaitForSendCommand", TParamType::Int, "", TParamRule::B, &parMaxTimeWaitForSendCommand},
    {23, "parUnknownPIN2Alarm", TParamType::Bool, "", TParamRule::B, &parUnknownPIN2Alarm},
    {90, "parImmediateDamage2Alarm", TParamType::Bool, "", TParamRule::B, &parImmediateDamage2Alarm},
    {70, "parDisableArmingOnInvalidContracts", TParamType::Bool, "", TParamRule::B, &parDisableArmingOnInvalidContracts},
    {72, "parAutoArmingAfterArmTest", TParamType::Bool, "", TParamRule::B, &parAutoArmingAfterArmTest},
    {1, "parUseDateTimeIntervalForBlockedContracts", TParamType::Bool, "", TParamRule::B, &parUseDateTimeIntervalForBlockedContracts},
    {100, "parShowWarningIfDogIsNotActive", TParamType::Bool, "", TParamRule::B, &parShowWarningIfDogIsNotActive},
    {101, "parShowDogRegDate", TParamType::Bool, "", TParamRule::B, &parShowDogRegDate},
    {102, "parShowWarningIfDogIsNotProlonged", TParamType::Bool, "", TParamRule::B, &parShowWarningIfDogIsNotProlonged},
    {583, "parShowDateProlonged", TParamType::Bool, "", TParamRule::B, &parShowDateProlonged},
    {103, "parDogProlongationDate", TParamType::Date, "", TParamRule::B, &parDogProlongationDate},
    {2, "parShowOperatorWarningIfDogIsPaused", TParamType::Bool, "", TParamRule::B, &parShowOperatorWarningIfDogIsPaused},
    {95, "parDefaultElectricanJob", TParamType::Int, "", TParamRule::B, &parDefaultElectricanJob},
    {94, "parDefaultElectricanDep", TParamType::Int, "", TParamRule::B, &parDefaultElectricanDep},
    {500, "parHowToShowCityInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowCityInAddress},
    {501, "parHowToShowAOInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowAOInAddress},
    {502, "parHowToShowStreetInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowStreetInAddress},
    {503, "parHowToShowHouseInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowHouseInAddress},
    {504, "parHowToShowKorpusInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowKorpusInAddress},
    {505, "parHowToShowBSInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowBSInAddress},
    {506, "parHowToShowFlatInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowFlatInAddress},
    {507, "parHowToShowKvartalInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowKvartalInAddress},
    {508, "parHowToShowBuildingInAddress", TParamType::Text, "", TParamRule::B, &parHowToShowBuildingInAddress},
    {200, "parBlankForFndPersByNone", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByNone},
    {201, "parBlankForFndPersByAz", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByAz},
    {202, "parBlankForFndPersByDep", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByDep},
    {203, "parBlankForFndPersByJob", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByJob},
    {204, "parBlankForFndPersByAzAndDep", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByAzAndDep},
    {205, "parBlankForFndPersByAzAndJob", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByAzAndJob},
    {206, "parBlankForFndPersByDepAndAz", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByDepAndAz},
    {207, "parBlankForFndPersByJobAndAz", TParamType::Int, "", TParamRule::B, &parBlankForFndPersByJobAndAz},
    {106, "parMaxCarSpeed", TParamType::Int, "", TParamRule::B, &parMaxCarSpeed},
    {107, "parWayPointCheckPeriod", TParamType::Int, "", TParamRule::B, &parWayPointCheckPeriod},
    {108, "parConnectionValidCheckPeriod", TParamType::Int, "", TParamRule::B, &parConnectionValidCheckPeriod},
    {513, "parProstoy", TParamType::Int, "", TParamRule::B, &parProstoy},
    {109, "parSendYxol_03_SMS_OnGPRS_Disconnect", TParamType::Bool, "", TParamRule::B, &parSendYxol_03_SMS_OnGPRS_Disconnect},
    {120, "parDisarmedYxol03_NoResponseAlarm", TParamType::Bool, "", TParamRule::B, &parDisarmedYxol03_NoResponseAlarm},
    {121, "parArmedYxol03_NoResponseAlarm", TParamType::Bool, "", TParamRule::B, &parArmedYxol03_NoResponseAlarm},
    {511, "parUpdateNotCompareVersionKernelAndHalvek", TParamType::Int, "", TParamRule::B, &parUpdateNotCompareVersionKernelAndHalvek},
    {512, "parUpdateNotCompareVersionKernelAndMPO", TParamType::Int, "", TParamRule::B, &parUpdateNotCompareVersionKernelAndMPO},
    {524, "parAuthUseUSBReader", TParamType::Int, "", TParamRule::B, &parAuthUseUSBReader},
};
constexpr std::size_t kRuleACount = 71;

}  // namespace

std::span<const TGlobalParamDef> GlobalParamTable() { return kParams; }

std::span<const TGlobalParamDef> GlobalParamsOfRule(TParamRule Rule) {
  const std::span<const TGlobalParamDef> all = kParams;
  return Rule == TParamRule::A ? all.first(kRuleACount) : all.subspan(kRuleACount);
}

namespace {

bool TryTimeOfDay(std::string_view Text, TDateTime& Value) {
  try {
    Value = StrToTimeKrn(Text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void NoteProblem(std::string_view Label, std::string_view Given, TParamProblems& Problems) {
  Problems.List.append(Label).append(";");
  Problems.Lines.append("  - При считывании параметра \"")
      .append(Label)
      .append("\" возникла ошибка. Внимание параметру присвоено значение \"")
      .append(Given)
      .append("\"\r\n");
}

template <class T>
void Store(const TParamValueRef& Ref, T Value) {
  if (auto* const* slot = std::get_if<std::atomic<T>*>(&Ref); slot != nullptr && *slot != nullptr)
    (*slot)->store(Value, std::memory_order_relaxed);
}

void StoreText(const TParamValueRef& Ref, std::string Value) {
  if (auto* const* slot = std::get_if<TKrnTextParam*>(&Ref); slot != nullptr && *slot != nullptr)
    (*slot)->Set(std::move(Value));
}

// Effects that follow a value beyond the value itself.
void AfterRuleA(const TGlobalParamDef& Def) {
  if (Def.Id == 53) {
    const std::int32_t bit = parLineFailToOperativeGlass ? kAlarmGlassLineFailBit : 0;
    std::int32_t flags = AlarmGlassFlags.load(std::memory_order_relaxed);
    while (!AlarmGlassFlags.compare_exchange_weak(flags, (flags & ~kAlarmGlassLineFailBit) | bit,
                                                  std::memory_order_relaxed)) {
    }
  } else if (Def.Id == 581) {
    OneDayPassNextChange.store(std::trunc(Date()) + OneDayPassChangeTime.load(),
                               std::memory_order_relaxed);
  }
}

// Sets the value from its text; false when the text does not convert.
bool StoreFromText(const TGlobalParamDef& Def, std::string_view Text, bool* Handed) {
  switch (Def.Type) {
    case TParamType::Bool:
    case TParamType::BoolEq1: {
      std::int32_t value = 0;
      if (!TryStrToInt32(Text, value)) return false;
      const bool on = Def.Type == TParamType::Bool ? value > 0 : value == 1;
      if (Def.Value.index() == 4 && Handed != nullptr) *Handed = on;
      Store<bool>(Def.Value, on);
      return true;
    }
    case TParamType::Int: {
      std::int32_t value = 0;
      if (!TryStrToInt32(Text, value)) return false;
      Store<std::int32_t>(Def.Value, value);
      return true;
    }
    case TParamType::Time: {
      TDateTime value = 0;
      if (!TryTimeOfDay(Text, value)) return false;
      Store<TDateTime>(Def.Value, value);
      return true;
    }
    case TParamType::Date: {
      const TDateTime value = StrToFloatDefKrn(Text);
      if (value == 0 && !Text.empty()) return false;
      Store<TDateTime>(Def.Value, value);
      return true;
    }
    case TParamType::Text:
      StoreText(Def.Value, std::string(Text));
      return true;
  }
  return false;
}

std::string ValueText(const TParamValueRef& Ref) {
  if (auto* const* b = std::get_if<std::atomic<bool>*>(&Ref)) return (*b)->load() ? "1" : "0";
  if (auto* const* i = std::get_if<std::atomic<std::int32_t>*>(&Ref))
    return std::to_string((*i)->load());
  if (auto* const* t = std::get_if<std::atomic<TDateTime>*>(&Ref))
    return FormatDateTimeWith("hh:nn", (*t)->load(), KrnFormatSettings);
  if (auto* const* s = std::get_if<TKrnTextParam*>(&Ref)) return (*s)->Get();
  return {};
}

std::string XmlEscaped(std::string_view Text) {
  std::string escaped;
  for (const char c : Text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

struct TDocEntry {
  std::string_view Element;
  TParamValueRef Value;
};

std::string ParamsDocument(std::span<const TDocEntry> Entries) {
  std::string document = "<PARAMS>";
  for (const TDocEntry& entry : Entries) {
    document.append("<").append(entry.Element).append(">");
    document.append(XmlEscaped(ValueText(entry.Value)));
    document.append("</").append(entry.Element).append(">");
  }
  return document + "</PARAMS>";
}

}  // namespace

std::string RuleASql(std::int32_t Id) {
  return "select parvalue from pr_params where id=" + std::to_string(Id);
}

std::string RuleBSql(std::int32_t Id) {
  return "select PARVALUE from PR_PARAMS where ID=" + std::to_string(Id);
}

std::string RuleBLabelSql(std::int32_t Id) {
  return "select label from PR_PARAMS where ID=" + std::to_string(Id);
}

std::string UnknownParamLabel(std::int32_t Id) {
  return "<UNKNOWN><id=" + std::to_string(Id) + ">";
}

std::string SpecialObjectSql(std::int32_t NcnType, std::int32_t Ncn) {
  return "select id from objects where (NCNTYPE=" + std::to_string(NcnType) +
         ") and (NCN=" + std::to_string(Ncn) + ")";
}

std::string_view RuleATransactionProblem() {
  return "  - Не смогли открыть транзакцию для чтения параметров системы из БД";
}

void ApplyRuleA(const TGlobalParamDef& Def, const std::optional<std::string>& ParValue,
                TParamProblems& Problems, bool* Handed) {
  try {
    const bool present = ParValue.has_value() && !ParValue->empty();
    if (present && StoreFromText(Def, *ParValue, Handed)) {
      AfterRuleA(Def);
      return;
    }
    if (present) NoteProblem(Def.Name.empty() ? UnknownParamLabel(Def.Id) : Def.Name, Def.Absent,
                             Problems);
    StoreFromText(Def, Def.Absent, Handed);
    AfterRuleA(Def);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xGetAllQardoGlobalParams", E.what());
  }
}

void ApplyRuleB(const TGlobalParamDef& Def, const std::optional<std::string>& FirstColumn,
                bool ReadFailed, std::string_view Label, TParamProblems& Problems) {
  try {
    const auto fail = [&](std::string_view Given) {
      NoteProblem(Label.empty() ? UnknownParamLabel(Def.Id) : std::string(Label), Given, Problems);
    };
    std::string given;
    switch (Def.Type) {
      case TParamType::Int:
      case TParamType::Bool:
      case TParamType::BoolEq1: {
        std::int32_t value = -1;
        bool bad = ReadFailed;
        if (!bad && FirstColumn.has_value() && !TryStrToInt32(*FirstColumn, value)) {
          bad = true;
          value = -1;
        }
        if (bad) value = -1;
        if (Def.Type == TParamType::Int) {
          Store<std::int32_t>(Def.Value, value);
          given = std::to_string(value);
        } else {
          Store<bool>(Def.Value, value > 0);
          given = value > 0 ? "True" : "False";
        }
        if (bad) fail(given);
        break;
      }
      case TParamType::Text:
        StoreText(Def.Value, ReadFailed ? std::string() : FirstColumn.value_or(std::string()));
        if (ReadFailed) fail("");
        break;
      case TParamType::Date:
      case TParamType::Time: {
        const TDateTime value =
            ReadFailed || !FirstColumn ? 0 : StrToFloatDefKrn(*FirstColumn);
        Store<TDateTime>(Def.Value, value);
        if (ReadFailed) fail("0");
        break;
      }
    }
    if (Def.Id == 39) {
      KrnLogInfo("Заполнили parAutoDropReqDelay=" + std::to_string(parAutoDropReqDelay.load()));
    } else {
      KrnLogInfo("Заполнили " + std::string(Def.Name));
    }
    if (Def.Id == 23) parDamage2Alarm.store(true, std::memory_order_relaxed);
  } catch (const std::exception& E) {
    KrnLogError("SetDBConnection", E.what());
  }
}

std::string RuleBSummary(const TParamProblems& Problems) {
  if (Problems.Empty()) return "Успешно завершено чтение параметров системы из БД.";
  return "Завершено чтение параметров системы из БД. Обнаружены следующие проблемы:" +
         Problems.List + ".";
}

void ApplySecurityParam(std::atomic<std::int32_t>& Param, std::optional<std::int32_t> Value) {
  if (Value && *Value >= 0) Param.store(*Value, std::memory_order_relaxed);
}

std::string ClientParamsDocument(bool ForRequestServer) {
  const TDocEntry entries[] = {
      {"parDefElectrJob", &parDefaultElectricanJob},
      {"parDefElectrDep", &parDefaultElectricanDep},
      {"parBlankForFndPersByNone", &parBlankForFndPersByNone},
      {"parBlankForFndPersByAz", &parBlankForFndPersByAz},
      {"parBlankForFndPersByDep", &parBlankForFndPersByDep},
      {"parBlankForFndPersByJob", &parBlankForFndPersByJob},
      {"parBlankForFndPersByAzAndDep", &parBlankForFndPersByAzAndDep},
      {"parBlankForFndPersByAzAndJob", &parBlankForFndPersByAzAndJob},
      {"parBlankForFndPersByDepAndAz", &parBlankForFndPersByDepAndAz},
      {"parBlankForFndPersByJobAndAz", &parBlankForFndPersByJobAndAz},
      {"parTSCheckTime", &parTSCheckTime},
      {"parHWFailWarningBannerDelay", &parHWFailWarningBannerDelay},
      {"parEnableHWFailWarningBanner", &parEnableHWFailWarningBanner},
      {"parPutPatrolMarksIntoGlass", &parPutPatrolMarksIntoGlass},
      {"parPutArmRequestsIntoGlass", &parPutArmRequestsIntoGlass},
      {"parFixArmOrDisArmWithoutCmd", &parFixArmOrDisArmWithoutCmd},
      {"parAlarmSoundOffOnAnyKey", &parAlarmSoundOffOnAnyKey},
      {"parForbidArmingOutsideSecureTimeZone", &parForbidArmingOutsideSecureTimeZone},
      {"parDirectoryForPlans", &parDirectoryForPlans},
      {"parShowOperatorWarningIfDogIsPaused", &parShowOperatorWarningIfDogIsPaused},
      {"maxCntBadAuth", &maxCntBadAuth},
      {"timeBanForBadAuth", &timeBanForBadAuth},
      {"parAutoCheckVekrakeysAfterRestart", &parAutoCheckVekrakeysAfterRestart},
  };
  return ParamsDocument(std::span<const TDocEntry>(entries).first(std::size(entries) -
                                                                   (ForRequestServer ? 0 : 1)));
}

std::string ClientParamsDocument2() {
  const TDocEntry entries[] = {
      {"parYxol_SMSCmdWaitTimeout", &parYxol_SMSCmdWaitTimeout},
      {"parYxol_GPRSCmdWaitTimeout", &parYxol_GPRSCmdWaitTimeout},
      {"parProstoy", &parProstoy},
      {"parAuthUseUSBReader", &parAuthUseUSBReader},
      {"parSinglePassDay", &parSinglePassDay},
      {"OneDayPassChangeTime", &OneDayPassChangeTime},
  };
  return ParamsDocument(entries);
}

}  // namespace qardoa::krn
