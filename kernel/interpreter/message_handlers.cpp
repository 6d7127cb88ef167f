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

}  // namespace qardoa::krn
