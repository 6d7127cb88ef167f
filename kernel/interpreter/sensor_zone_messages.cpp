// Codes 293 to 315: sensor health, humidity and temperature, zone loop faults, technological
// zones, access readers, the two-wire device line and the power supply.
#include "kernel/interpreter/sensor_zone_messages.h"

#include <cstdint>
#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

// The helpers live in a namespace of their own: the batched build puts several handler
// files into one unit.
namespace {
namespace sensor_zone {

constexpr std::uint16_t kNoSensorValue = 0x7FFF;

std::string AddInfoText(const TKrnMsgHandlerRec& MHR) { return MHR.AddInfo ? *MHR.AddInfo : std::string(); }

void Mark(TKrnMsgHandlerRec& MHR) { MHR.MHResult |= 0x30000; }

void Classify(TKrnMsgHandlerRec& MHR, std::uint32_t Class, std::int32_t Code) {
  MHR.EventClass = Class;
  MHR.EventCode = Code;
  Mark(MHR);
}

void LogEventOn(TMHFrame& F, std::int32_t Target, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(Target, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass, mhr.cust_id, -1,
                               Text);
  ++mhr.LoggedEventCount;
}

bool CardMachine(TMHFrame& F) { return xExamineCustStatus3(F.MHR, F.DM, 0); }

// 293 to 296: the zone takes the card's state whatever the card machine answered.
TMHEnd SensorHealth(TMHFrame& F, std::uint32_t Class, std::int32_t Code) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  Classify(mhr, Class, Code);
  LogEventOn(F, mhr.ShleifId, AddInfoText(mhr));
  CardMachine(F);
  F.DM.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, mhr.Cust_StatusEx, -1);
  return TMHEnd::Finish;
}

// 297 to 299 and 307 to 309. A refusing card machine leaves the zone in (State, StateEx).
TMHEnd Reading(TMHFrame& F, std::uint32_t Class, std::int32_t Code, const char* Separator, std::int32_t State,
               std::int32_t StateEx) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  Classify(mhr, Class, Code);
  const auto raw = static_cast<std::uint16_t>(AerCodeValue(mhr) & 0xFFFF);
  LogEventOn(F, mhr.ShleifId, SensorReadingText(raw, Separator, AddInfoText(mhr)));
  if (CardMachine(F))
    F.DM.xUpdateDeviceState(mhr.ShleifId, mhr.Cust_Status, mhr.Cust_StatusEx, -1);
  else
    F.DM.xUpdateDeviceState(mhr.ShleifId, State, StateEx, -1);
  return TMHEnd::Finish;
}

// 300 and 301.
TMHEnd ZoneLoopFault(TMHFrame& F, std::int32_t Code) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  Classify(mhr, 0x42000, Code);
  if (!PassesZoneGate(mhr, F.DM)) return TMHEnd::Stop;
  F.EvText.clear();
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  CardMachine(F);
  return TMHEnd::Finish;
}

// 303 to 306 and 310 to 313: the event on the device, then the card machine.
void DeviceEvent(TMHFrame& F, std::uint32_t Class, std::int32_t Code, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  Classify(mhr, Class, Code);
  LogEventOn(F, mhr.OP_id, Text);
}

TMHEnd DeviceEventAndCard(TMHFrame& F, std::uint32_t Class, std::int32_t Code, const std::string& Text = {}) {
  DeviceEvent(F, Class, Code, Text);
  CardMachine(F);
  return TMHEnd::Finish;
}

// 314 and 315: handed on as the mains-power message; the inner call runs its own tail and
// this one runs it again.
TMHEnd AsMainsMessage(TMHFrame& F, std::int32_t MainsCode) {
  F.Result = ReEnter(F, F.MHR, MainsCode);
  return TMHEnd::Finish;
}

// Code 302: the alarm state goes to the loop, else to the zone's devices, else to the
// device itself.
TMHEnd HWTrouble(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  Classify(mhr, 0x44000, 511);
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  if (mhr.ShleifId >= 1)
    dm.xUpdateDeviceState(mhr.ShleifId, 7, -1, 7);
  else if (mhr.zoneId >= 1)
    dm.xUpdateAllZoneDeviceStates(mhr.zoneId, mhr.OP_id, 7, -1, 7);
  else
    dm.xUpdateDeviceState(mhr.OP_id, 7, -1, 7);
  mhr.MsgCode = 66;
  CardMachine(F);
  return TMHEnd::Finish;
}

// Code 306: the zone back to "armed"; an operator's parameter query is answered.
TMHEnd ZoneSensorIsNormal(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  DeviceEvent(F, 0x41000, 91, {});
  F.DM.xUpdateDeviceState(mhr.ShleifId, 2, -1, 2);
  CardMachine(F);
  if (mhr.IsOperatorCmdAnswer)
    SendActionResultToClients(mhr.cust_id, mhr.Cust_Status, mhr.Cust_StatusEx, true, "Параметр в норме", "", -1, 0, 0);
  return TMHEnd::Finish;
}

}  // namespace sensor_zone
}  // namespace

std::string SensorReadingText(std::uint16_t Raw, const char* Separator, const std::string& AddInfo) {
  std::string value;
  if (Raw == 0 || !SensorRawToStr(Raw, value)) return AddInfo;
  if (Raw == sensor_zone::kNoSensorValue) return "Нет данных " + AddInfo;
  return value + Separator + AddInfo;
}

TMHEnd pmThermometerIsNormal(TMHFrame& F) { return sensor_zone::SensorHealth(F, 0x41000, 75); }
TMHEnd pmHygrometerIsNormal(TMHFrame& F) { return sensor_zone::SensorHealth(F, 0x41000, 75); }
TMHEnd pmThermometerFailed(TMHFrame& F) { return sensor_zone::SensorHealth(F, 0x42000, 76); }
TMHEnd pmHygrometerFailed(TMHFrame& F) { return sensor_zone::SensorHealth(F, 0x42000, 76); }

TMHEnd pmHumidityIsUp(TMHFrame& F) { return sensor_zone::Reading(F, 0x44000, 82, "% ", 7, 129); }
TMHEnd pmHumidityIsNormal(TMHFrame& F) { return sensor_zone::Reading(F, 0x41000, 81, "% ", 7, 127); }
TMHEnd pmHumidityIsDown(TMHFrame& F) { return sensor_zone::Reading(F, 0x44000, 80, "% ", 7, 128); }
TMHEnd pmTemperatureIsUp(TMHFrame& F) { return sensor_zone::Reading(F, 0x44000, 88, "C ", 7, 126); }
TMHEnd pmTemperatureIsNormal(TMHFrame& F) { return sensor_zone::Reading(F, 0x41000, 87, "C ", 2, 124); }
TMHEnd pmTemperatureIsDown(TMHFrame& F) { return sensor_zone::Reading(F, 0x44000, 86, "C ", 7, 125); }

TMHEnd pmZoneShortCircuit(TMHFrame& F) { return sensor_zone::ZoneLoopFault(F, 525); }
TMHEnd pmZoneOpenCircuit(TMHFrame& F) { return sensor_zone::ZoneLoopFault(F, 526); }

TMHEnd pmHWTrouble(TMHFrame& F) { return sensor_zone::HWTrouble(F); }

TMHEnd pmInvalidZoneParams(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x44000, 90); }
TMHEnd pmZoneMaintenanceRequired(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x44000, 89); }
TMHEnd pmZoneSensorIsOver(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x44000, 92); }

TMHEnd pmZoneSensorIsNormal(TMHFrame& F) { return sensor_zone::ZoneSensorIsNormal(F); }

TMHEnd pmC2000AccessGranted(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x41000, 407); }
TMHEnd pmC2000AccessDenied(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x44000, 254); }
TMHEnd pmShortCircuitDPLS(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x44000, 301, "КЗ ДПЛС"); }
TMHEnd pmRestoredDPLS(TMHFrame& F) { return sensor_zone::DeviceEventAndCard(F, 0x41000, 300, "ДПЛС"); }

TMHEnd pmPowerSupplyFailed(TMHFrame& F) { return sensor_zone::AsMainsMessage(F, 29); }
TMHEnd pmPowerSupplyRecovery(TMHFrame& F) { return sensor_zone::AsMainsMessage(F, 30); }

}  // namespace qardoa::krn
