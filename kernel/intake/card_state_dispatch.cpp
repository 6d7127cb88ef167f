#include <algorithm>
#include <atomic>

#include "kernel/intake/card_state_cases.h"

namespace qardoa::krn {
namespace {

// Every message code the machine knows: its case, or none for the codes that go straight
// to the common tail.
constexpr TCustStateCaseEntry kCustStateCases[] = {
    {1, 1, &pmArmedCase, "pmArmed"},
    {5, 5, &pmArmedCase, "pmArmed"},
    {2, 2, &pmDisarmedCase, "pmDisarmed"},
    {6, 6, &pmDisarmedCase, "pmDisarmed"},
    {3, 3, &pmArmRequestCase, "pmArmRequest"},
    {4, 4, &pmDisarmRequestCase, "pmDisarmRequest"},
    {8, 8, &pmNotArmedCase, "pmNotArmed"},
    {9, 9, &pmArmingFailedCase, "pmArmingFailed"},
    {10, 10, &pmLoopFailedCase, "pmLoopFailed"},
    {13, 13, &pmLoopRecoveryCase, "pmLoopRecovery"},
    {14, 14, &pmAlarmCase, "pmAlarm"},
    {15, 15, &pmButtonAlarmCase, "pmButtonAlarm"},
    {16, 16, &pmPatrolCase, "pmPatrol"},
    {17, 17, &pmBreakingCase, "pmBreaking"},
    {53, 53, &pmBreakingCase, "pmCaseAlreadyOpened"},
    {180, 180, &pmBreakingCase, "pmBreaking"},
    {19, 19, &pmZoneIsArmedCase, "pmZoneIsArmed"},
    {24, 24, &pmFireLoopFailedCase, "pmFireLoopFailed"},
    {25, 25, &pmFireLoopAlarmCase, "pmFireLoopAlarm"},
    {26, 26, &pmFireLoopFailRecoveryCase, "pmFireLoopFailRecovery"},
    {27, 27, &pmFireLoopAlarmRecoveryCase, "pmFireLoopAlarmRecovery"},
    {31, 31, &pmAccumFailCase, "pmAccumFail"},
    {32, 32, &pmAccumRecoveryCase, "pmAccumRecovery"},
    {33, 33, &pmDeviceStartCase, "pmDeviceStart"},
    {35, 35, &pmSpizdiliCase, "pmSpizdili"},
    {36, 36, &pmSlaveFailedCase, "pmSlaveFailed"},
    {37, 37, &pmZoneFailedCase, "pmZoneFailed"},
    {38, 38, &pmSlaveRecoveryCase, "pmSlaveRecovery"},
    {39, 39, &pmZoneRecoveryCase, "pmZoneRecovery"},
    {40, 40, &pmTestLoopCase, "pmTestLoop"},
    {41, 41, &pmBranchFailedCase, "pmBranchFailed"},
    {321, 321, &pmBranchFailedCase, "pmBranchFailed"},
    {323, 323, &pmBranchFailedCase, "pmBranchFailed"},
    {42, 42, &pmBranchFailedRecoveryCase, "pmBranchFailedRecovery"},
    {47, 47, &pmDataLossAtPowerUpCase, "pmDataLossAtPowerUp"},
    {48, 48, &pmNoReplyFromSlaveCase, "pmNoReplyFromSlave"},
    {49, 49, &pmDisarmingFailedCase, "pmDisarmingFailed"},
    {54, 54, &pmCaseBreakingRecoveryCase, "pmCaseBreakingRecovery"},
    {55, 55, &pmFireLoopOpenCircuitCase, "pmFireLoopOpenCircuit"},
    {56, 56, &pmFireLoopShortCircuitCase, "pmFireLoopShortCircuit"},
    {57, 57, &pmHeatSensorAlarmCase, "pmHeatSensorAlarm"},
    {58, 58, &pmSmokeSensorAlarmCase, "pmSmokeSensorAlarm"},
    {59, 59, &pmFireLoopIsArmedCase, "pmFireLoopIsArmed"},
    {61, 62, &pmFireDangerCase, "pmFireDanger"},
    {64, 64, &pmGotSerialNumberCase, "pmGotSerialNumber"},
    {66, 66, &pmTroubleCase, "pmTrouble"},
    {67, 67, &pmTestedNotArmedCase, "pmTestedNotArmed"},
    {68, 68, &pmAvariaCase, "pmAvaria"},
    {73, 73, &pmArmedByMaskCase, "pmArmedByMask"},
    {74, 74, &pmDisArmedByMaskCase, "pmDisArmedByMask"},
    {76, 76, &pmPINScanningCase, "pmPINScanning"},
    {78, 78, &pmAlarmDisArmCase, "pmAlarmDisArm"},
    {80, 80, &pmPatrolLoopRecoveryCase, "pmPatrolLoopRecovery"},
    {95, 95, &pmDeviceSwitchedOnCase, "pmDeviceSwitchedOn"},
    {116, 116, &pmEmergencyCase, "pmEmergency"},
    {123, 127, &pmTestResultCase, "pmTestResult"},
    {128, 128, &pmArmBeforeExitXOCase, "pmArmBeforeExitXO"},
    {129, 129, &pmExitXOCase, "pmExitXO"},
    {130, 130, &pmNotArmedBeforeExitXOCase, "pmNotArmedBeforeExitXO"},
    {131, 131, &pmDeviceCaseClosedCase, "pmDeviceCaseClosed"},
    {179, 179, &pmDeviceCaseClosedCase, "pmDeviceCaseClosed"},
    {181, 181, &pmDeviceCaseClosedCase, "pmDeviceCaseClosed"},
    {144, 146, &pmBranchOpenClosedCase, "pmBranchOpenClosed"},
    {184, 185, &pmTechnologicalLoopWithoutCase, "pmTechnologicalLoopWithout"},
    {189, 189, &pmSpecAlarmCase, "pmSpecAlarm"},
    {195, 195, &pmRefreshStateCase, "pmRefreshState"},
    {198, 198, &pmBadPINCodeCase, "pmBadPINCode"},
    {210, 210, &pmGPRSConnectionLostCase, "pmGPRSConnectionLost"},
    {211, 211, &pmGPRSConnectionRestoredCase, "pmGPRSConnectionRestored"},
    {220, 221, &pmAlarmSrabotka1_2Case, "pmAlarmSrabotka1_2"},
    {293, 299, &pmThermoHumidityCase, "pmThermoHumidity"},
    {307, 309, &pmTemperatureCase, "pmTemperature"},
    {322, 322, &pmDeviceConnectionCase, "pmDeviceConnection"},
    {324, 324, &pmDeviceConnectionCase, "pmDeviceConnection"},
    {330, 330, &pmProgramEventCase, "pmProgramEvent"},
    {334, 335, &pmProgramEventCase, "pmProgramEvent"},
    {10321, 10321, &pmCurrentChannelFault2Case, "pmCurrentChannelFault2"},
    {10323, 10323, &pmCurrentChannelFault2Case, "pmCurrentChannelFault2"},
    {0, 0, nullptr, "tail"},
    {7, 7, nullptr, "tail"},
    {11, 12, nullptr, "tail"},
    {18, 18, nullptr, "tail"},
    {20, 23, nullptr, "tail"},
    {28, 30, nullptr, "tail"},
    {34, 34, nullptr, "tail"},
    {43, 46, nullptr, "tail"},
    {50, 52, nullptr, "tail"},
    {60, 60, nullptr, "tail"},
    {65, 65, nullptr, "tail"},
    {69, 72, nullptr, "tail"},
    {75, 75, nullptr, "tail"},
    {77, 77, nullptr, "tail"},
    {79, 79, nullptr, "tail"},
    {91, 94, nullptr, "tail"},
    {96, 98, nullptr, "tail"},
    {100, 115, nullptr, "tail"},
    {117, 118, nullptr, "tail"},
    {120, 122, nullptr, "tail"},
    {190, 192, nullptr, "tail"},
    {300, 306, nullptr, "tail"},
    {310, 315, nullptr, "tail"},
    {325, 328, nullptr, "tail"},
};

std::atomic<const std::span<const TCustStateCaseEntry>*> CustTableOverride{nullptr};

}  // namespace

std::span<const TCustStateCaseEntry> CustStateDispatchTable() {
  if (const auto* table = CustTableOverride.load()) return *table;
  return kCustStateCases;
}

void SetCustStateDispatchTable(const std::span<const TCustStateCaseEntry>* Table) { CustTableOverride.store(Table); }

const TCustStateCaseEntry* FindCustStateCase(std::int32_t Code) {
  const std::span<const TCustStateCaseEntry> table = CustStateDispatchTable();
  const auto at = std::find_if(table.begin(), table.end(),
                               [Code](const TCustStateCaseEntry& E) { return Code >= E.From && Code <= E.To; });
  return at == table.end() ? nullptr : &*at;
}

}  // namespace qardoa::krn
