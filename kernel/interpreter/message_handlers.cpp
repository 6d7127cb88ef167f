#include "kernel/interpreter/message_handlers.h"

namespace qardoa::krn {

// pending: device message interpreter handlers — each body below finishes until its
// handler is built.
TMHEnd pmSpecAlarmSmsReceived(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmSpecAlarmUpdated(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAbTermUserAction(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAbTermBalance(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAbTermBatteryState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAbTermTest(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAbTermLinkState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmSpecAlarm(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRIPRecovery(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRIPFail(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotGuardFireLoopState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotIntSensorValues(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRefreshCurrentState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGPRSConnectionLost(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGPRSConnectionRestored(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotZoneState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotKeyState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmNoSuchZone(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmNoSuchDevice(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmUnknownState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmVezeviModuleFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmVezeviModuleRecovery(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGuardFireLoopAction1(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGuardFireLoopAction2(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmTechnologicalMessage(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneMaskMismatch(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmThermometerIsNormal(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHygrometerIsNormal(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmThermometerFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHygrometerFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHumidityIsUp(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHumidityIsNormal(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHumidityIsDown(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneShortCircuit(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneOpenCircuit(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmHWTrouble(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmInvalidZoneParams(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneMaintenanceRequired(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneSensorIsOver(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmZoneSensorIsNormal(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmTemperatureIsUp(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmTemperatureIsNormal(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmTemperatureIsDown(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmC2000AccessGranted(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmC2000AccessDenied(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmShortCircuitDPLS(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRestoredDPLS(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmPowerSupplyFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmPowerSupplyRecovery(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmTrelx_GotMessage(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmChannelSessionStarted(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmCurrentChannelFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmCurrentChannelRecovery(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmChannelFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmChannelRecovery(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmChannelCardState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmSimBalance(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmModemSimIds(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRadioSystemState(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmRadioSystemState2(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmUnitInfo(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotDeviceMessage(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAppStartedByUser(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmAppClosedByUser(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmLogWritingStopped(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmLogWritingRestored(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmServerLinkRestored(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmServerLinkFailed(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmGotLoopPhysicalStates(TMHFrame&) { return TMHEnd::Finish; }
TMHEnd pmApplicationMessage(TMHFrame&) { return TMHEnd::Finish; }

}  // namespace qardoa::krn
