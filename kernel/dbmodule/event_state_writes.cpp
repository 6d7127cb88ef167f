// The module's event and state writes.
#include <atomic>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

namespace {

std::atomic<std::uint32_t> PendingEventIds{0};

}  // namespace

// pending: Kernel database module: core and start-up load
std::uint32_t TDM_44::xLogEvent(std::int32_t ObjId, std::int32_t UserId, std::int32_t Code,
                                std::int32_t MsgId, std::uint32_t EvClass, std::int32_t CustId,
                                std::int32_t XoId, const std::string& AddInfo) {
  NotePendingCall("xLogEvent", {ObjId, UserId, Code, MsgId, EvClass, CustId, XoId}, AddInfo);
  return PendingEventIds.fetch_add(1) + 1;
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xUpdateDeviceState(std::int32_t deviceId, std::int32_t newState,
                                std::int32_t NewExtState, std::int32_t NewHWState) {
  if (deviceId < 1) return false;
  NotePendingCall("xUpdateDeviceState", {deviceId, newState, NewExtState, NewHWState});
  return true;
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xUpdateDeviceStateWithPmCode(std::int32_t deviceId, std::int32_t newState,
                                          std::int32_t NewExtState, std::int32_t NewHWState,
                                          std::int32_t PmCode) {
  if (deviceId < 1) return false;
  NotePendingCall("xUpdateDeviceStateWithPmCode",
                  {deviceId, newState, NewExtState, NewHWState, PmCode});
  return true;
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xUpdateDeviceConnInfo(std::int32_t ObjId) {
  NotePendingCall("xUpdateDeviceConnInfo", {ObjId});
  return true;
}

// pending: Database operations: device properties and parameters
std::int32_t TDM_44::xAddGPRSProfile(const std::string& title, const std::string& apn,
                                     const std::string& apnLogin, const std::string& apnPass,
                                     const std::string& extIP, const std::string& extPort,
                                     std::int32_t opsosID) {
  NotePendingCall("xAddGPRSProfile", {opsosID},
                  title + "|" + apn + "|" + apnLogin + "|" + (apnPass.empty() ? "" : "*") + "|" +
                      extIP + "|" + extPort);
  return static_cast<std::int32_t>(PendingAnswer("xAddGPRSProfile", -1).Value);
}

// pending: Kernel database module: core and start-up load
bool TDM_44::xUpdateAllZoneDeviceStates(std::int32_t ZoneId, std::int32_t DevId,
                                        std::int32_t newState, std::int32_t NewExtState,
                                        std::int32_t NewHWState) {
  NotePendingCall("xUpdateAllZoneDeviceStates", {ZoneId, DevId, newState, NewExtState, NewHWState});
  return true;
}

// pending: Kernel database module: core and start-up load — the pass is never noted.
bool TDM_44::GetOneDayPass(std::string& Pass) {
  NotePendingCall("GetOneDayPass", {});
  const TPendingAnswer answer = PendingAnswer("GetOneDayPass");
  if (answer.Value == 0) return false;
  Pass = answer.Text;
  return true;
}

}  // namespace qardoa::krn
