#include "kernel/intake/card_state_cases.h"

// The cases themselves come with the arming, alarm, fault and channel handlers; until then
// each leaves the card to the common tail.

namespace qardoa::krn {

// pending: card state machine cases
void pmLoopFailedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmBreakingCase(TCustStateCall&) {}
// pending: card state machine cases
void pmZoneIsArmedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopFailedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopAlarmCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopFailRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopAlarmRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmAccumFailCase(TCustStateCall&) {}
// pending: card state machine cases
void pmAccumRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmDeviceStartCase(TCustStateCall&) {}
// pending: card state machine cases
void pmSpizdiliCase(TCustStateCall&) {}
// pending: card state machine cases
void pmSlaveFailedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmZoneFailedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmSlaveRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmZoneRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTestLoopCase(TCustStateCall&) {}
// pending: card state machine cases
void pmBranchFailedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmBranchFailedRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmDataLossAtPowerUpCase(TCustStateCall&) {}
// pending: card state machine cases
void pmNoReplyFromSlaveCase(TCustStateCall&) {}
// pending: card state machine cases
void pmCaseBreakingRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopOpenCircuitCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopShortCircuitCase(TCustStateCall&) {}
// pending: card state machine cases
void pmHeatSensorAlarmCase(TCustStateCall&) {}
// pending: card state machine cases
void pmSmokeSensorAlarmCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireLoopIsArmedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmFireDangerCase(TCustStateCall&) {}
// pending: card state machine cases
void pmGotSerialNumberCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTroubleCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTestedNotArmedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmAvariaCase(TCustStateCall&) {}
// pending: card state machine cases
void pmArmedByMaskCase(TCustStateCall&) {}
// pending: card state machine cases
void pmPatrolLoopRecoveryCase(TCustStateCall&) {}
// pending: card state machine cases
void pmDeviceSwitchedOnCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTestResultCase(TCustStateCall&) {}
// pending: card state machine cases
void pmArmBeforeExitXOCase(TCustStateCall&) {}
// pending: card state machine cases
void pmExitXOCase(TCustStateCall&) {}
// pending: card state machine cases
void pmNotArmedBeforeExitXOCase(TCustStateCall&) {}
// pending: card state machine cases
void pmDeviceCaseClosedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmBranchOpenClosedCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTechnologicalLoopWithoutCase(TCustStateCall&) {}
// pending: card state machine cases
void pmGPRSConnectionLostCase(TCustStateCall&) {}
// pending: card state machine cases
void pmGPRSConnectionRestoredCase(TCustStateCall&) {}
// pending: card state machine cases
void pmAlarmSrabotka1_2Case(TCustStateCall&) {}
// pending: card state machine cases
void pmThermoHumidityCase(TCustStateCall&) {}
// pending: card state machine cases
void pmTemperatureCase(TCustStateCall&) {}
// pending: card state machine cases
void pmDeviceConnectionCase(TCustStateCall&) {}
// pending: card state machine cases
void pmProgramEventCase(TCustStateCall&) {}
// pending: card state machine cases
void pmCurrentChannelFault2Case(TCustStateCall&) {}

}  // namespace qardoa::krn
