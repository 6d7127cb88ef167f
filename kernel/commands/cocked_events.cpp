#include "kernel/commands/cocked_events.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<TCockedEventHandler*> KrnCockedEvents{nullptr};

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedByAECODECustId2(std::int32_t, std::int32_t,
                                                            std::int32_t) {
  return 0;
}

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedByAECODECustId2(std::int32_t, std::int32_t, std::int32_t,
                                                            std::int32_t, std::int32_t, std::int32_t& XoId) {
  XoId = -1;
  return 0;
}

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedEventByBranchFailed(std::int32_t, std::int32_t) { return 0; }

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedEventByBranchFailed2(std::int32_t, std::int32_t,
                                                                 std::int32_t) {
  return 0;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::GetCockedEventNameByCustIDAndAECode(std::int32_t, std::int32_t,
                                                              std::string&) {
  return false;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::AddCockedEvent(const TKrnEventHandlerRec&, std::int32_t, std::int32_t,
                                         bool) {
  return false;
}

// pending: Device commands and awaited events
void TCockedEventHandler::UpdateFireTime(std::int32_t, std::int32_t, std::int32_t) {}

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::IsTSAutoCheckMode(std::int32_t, std::int32_t) { return -1; }

// pending: Device commands and awaited events
bool TCockedEventHandler::WeTakeTS(std::int32_t) { return false; }

// pending: Device commands and awaited events
bool TCockedEventHandler::GetCockedEventCmdCodeByCustId(std::int32_t, std::int32_t, std::int32_t&) {
  return false;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::IsArmReqTimerEnabled() { return false; }

// pending: Device commands and awaited events
void TCockedEventHandler::SetArmReqTimerEnabled(bool) {}

// pending: Device commands and awaited events
void TCockedEventHandler::SetAutoDropReqsTimerEnabled(bool) {}

// pending: Device commands and awaited events
bool TCockedEventHandler::CheckHWFailWarning(TDM_44&, std::int32_t, bool) { return false; }

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::GetPCComandByCustId2(std::int32_t, std::uint8_t*, bool, bool, bool) { return 0; }

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::GetPCComandByCustId3(std::int32_t, std::uint8_t*, std::int32_t) { return 0; }

// pending: Device commands and awaited events
void TCockedEventHandler::RestartPCComandTimer(std::int32_t, std::int32_t) {}

// pending: Device commands and awaited events
// Records the request and answers what a test set (true by default).
bool TCockedEventHandler::UpdateVekraKeysReq(std::int32_t DevId, std::int32_t Mode) {
  NotePendingCall("UpdateVekraKeysReq", {DevId, Mode});
  return PendingAnswer("UpdateVekraKeysReq", 1).Value != 0;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::GetCockedEventParamsByCustId(std::int32_t, std::int32_t, std::int32_t& Left) {
  Left = 0;
  return false;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::RestartCockedEventByCustId(std::int32_t, std::int32_t, bool) { return false; }

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::DropCockedEventById_DevAndAeCode(std::int32_t, std::int32_t, std::int32_t) {
  return 0;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::FindAndDropSwCE_ByDevIdAndSwNum(std::int32_t, std::int32_t, bool, std::int32_t& CmdCode) {
  CmdCode = 0;
  return false;
}

// pending: Device commands and awaited events
bool TCockedEventHandler::FindAndDropCE_ByDevIdAndAEC(std::int32_t, std::int32_t, bool, std::int32_t& CmdCode) {
  CmdCode = 0;
  return false;
}

// pending: Device commands and awaited events
void TCockedEventHandler::DropCockedEventByCustId2(std::int32_t) {}

// pending: Device commands and awaited events
void TCockedEventHandler::DropCockedEventByCustIdAECMDCodes(std::int32_t CustId, std::int32_t aeCode,
                                                            std::int32_t CmdCode) {
  NotePendingCall("DropCockedEventByCustIdAECMDCodes", {CustId, aeCode, CmdCode});
}

// pending: Device commands and awaited events
void TCockedEventHandler::DropFail2AlarmByCustId2(std::int32_t, std::int32_t) {}

// pending: Device commands and awaited events
std::int32_t TCockedEventHandler::GetAECodeByCustId(std::int32_t) { return 0; }

// pending: Device commands and awaited events
bool TCockedEventHandler::IncCockedEventBranchMsgCountByDeviceId(std::int32_t Id_Dev, std::int32_t aeCode,
                                                                 std::int32_t Tries) {
  NotePendingCall("IncCockedEventBranchMsgCountByDeviceId", {Id_Dev, aeCode, Tries});
  return false;
}

// pending: Device commands and awaited events
// Records the question and answers what a test set (none by default).
std::int32_t TCockedEventHandler::GetCockedByAECODECustId(std::int32_t CustId, std::int32_t aeCode) {
  NotePendingCall("GetCockedByAECODECustId", {CustId, aeCode});
  return static_cast<std::int32_t>(PendingAnswer("GetCockedByAECODECustId", -1).Value);
}

// pending: Device commands and awaited events
void TCockedEventHandler::DropCockedEventByBranchFailedA(std::int32_t, const std::vector<std::int32_t>&) {}

}  // namespace qardoa::krn
