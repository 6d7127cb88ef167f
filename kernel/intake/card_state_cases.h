// The cases of the customer-card state machine: the working data of one call, one named
// routine per case, and the dispatch table from message codes to cases.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TDM_44;

// One call of the machine: the record, the caller's module and what the cases leave for
// the common tail.
struct TCustStateCall {
  TCustStateCall(TKrnMsgHandlerRec& Rec, TDM_44& Module, bool SkipUnchanged)
      : MHR(Rec), DM(Module), SkipUnchangedArmEvent(SkipUnchanged) {}

  TKrnMsgHandlerRec& MHR;
  TDM_44& DM;
  const bool SkipUnchangedArmEvent;
  // The result of the last card-state write, or what a case set.
  bool Result = false;
  std::int32_t oldstatus = 0;
  std::int32_t oldstatusext = 0;
  // A case that sends its own notification clears it.
  bool DoGsmNotify = true;
  std::string GsmAddInfo;
  std::array<TKrnEventHandlerRec, 3> Work{};
  TKrnMsgHandlerRec MHRCopy{};
};

using TCustStateCase = void (*)(TCustStateCall& C);

// Codes From … To go to Case; a null Case goes straight to the tail.
struct TCustStateCaseEntry {
  std::int32_t From;
  std::int32_t To;
  TCustStateCase Case;
  const char* Name;
};

std::span<const TCustStateCaseEntry> CustStateDispatchTable();
// The entry of the code; null for a code the machine has no case for.
const TCustStateCaseEntry* FindCustStateCase(std::int32_t Code);
// Puts a table of a test's own in place of the machine's; null restores it. The table
// must outlive its use.
void SetCustStateDispatchTable(const std::span<const TCustStateCaseEntry>* Table);

void pmArmedCase(TCustStateCall& C);
void pmDisarmedCase(TCustStateCall& C);
void pmArmRequestCase(TCustStateCall& C);
void pmDisarmRequestCase(TCustStateCall& C);
void pmNotArmedCase(TCustStateCall& C);
void pmArmingFailedCase(TCustStateCall& C);
void pmLoopFailedCase(TCustStateCall& C);
void pmLoopRecoveryCase(TCustStateCall& C);
void pmAlarmCase(TCustStateCall& C);
void pmButtonAlarmCase(TCustStateCall& C);
void pmPatrolCase(TCustStateCall& C);
void pmBreakingCase(TCustStateCall& C);
void pmZoneIsArmedCase(TCustStateCall& C);
void pmFireLoopFailedCase(TCustStateCall& C);
void pmFireLoopAlarmCase(TCustStateCall& C);
void pmFireLoopFailRecoveryCase(TCustStateCall& C);
void pmFireLoopAlarmRecoveryCase(TCustStateCall& C);
void pmAccumFailCase(TCustStateCall& C);
void pmAccumRecoveryCase(TCustStateCall& C);
void pmDeviceStartCase(TCustStateCall& C);
void pmSpizdiliCase(TCustStateCall& C);
void pmSlaveFailedCase(TCustStateCall& C);
void pmZoneFailedCase(TCustStateCall& C);
void pmSlaveRecoveryCase(TCustStateCall& C);
void pmZoneRecoveryCase(TCustStateCall& C);
void pmTestLoopCase(TCustStateCall& C);
void pmBranchFailedCase(TCustStateCall& C);
void pmBranchFailedRecoveryCase(TCustStateCall& C);
void pmDataLossAtPowerUpCase(TCustStateCall& C);
void pmNoReplyFromSlaveCase(TCustStateCall& C);
void pmDisarmingFailedCase(TCustStateCall& C);
void pmCaseBreakingRecoveryCase(TCustStateCall& C);
void pmFireLoopOpenCircuitCase(TCustStateCall& C);
void pmFireLoopShortCircuitCase(TCustStateCall& C);
void pmHeatSensorAlarmCase(TCustStateCall& C);
void pmSmokeSensorAlarmCase(TCustStateCall& C);
void pmFireLoopIsArmedCase(TCustStateCall& C);
void pmFireDangerCase(TCustStateCall& C);
void pmGotSerialNumberCase(TCustStateCall& C);
void pmTroubleCase(TCustStateCall& C);
void pmTestedNotArmedCase(TCustStateCall& C);
void pmAvariaCase(TCustStateCall& C);
void pmArmedByMaskCase(TCustStateCall& C);
void pmDisArmedByMaskCase(TCustStateCall& C);
void pmPINScanningCase(TCustStateCall& C);
void pmAlarmDisArmCase(TCustStateCall& C);
void pmPatrolLoopRecoveryCase(TCustStateCall& C);
void pmDeviceSwitchedOnCase(TCustStateCall& C);
void pmEmergencyCase(TCustStateCall& C);
void pmTestResultCase(TCustStateCall& C);
void pmArmBeforeExitXOCase(TCustStateCall& C);
void pmExitXOCase(TCustStateCall& C);
void pmNotArmedBeforeExitXOCase(TCustStateCall& C);
void pmDeviceCaseClosedCase(TCustStateCall& C);
void pmBranchOpenClosedCase(TCustStateCall& C);
void pmTechnologicalLoopWithoutCase(TCustStateCall& C);
void pmSpecAlarmCase(TCustStateCall& C);
void pmRefreshStateCase(TCustStateCall& C);
void pmBadPINCodeCase(TCustStateCall& C);
void pmGPRSConnectionLostCase(TCustStateCall& C);
void pmGPRSConnectionRestoredCase(TCustStateCall& C);
void pmAlarmSrabotka1_2Case(TCustStateCall& C);
void pmThermoHumidityCase(TCustStateCall& C);
void pmTemperatureCase(TCustStateCall& C);
void pmDeviceConnectionCase(TCustStateCall& C);
void pmProgramEventCase(TCustStateCall& C);
void pmCurrentChannelFault2Case(TCustStateCall& C);

}  // namespace qardoa::krn
