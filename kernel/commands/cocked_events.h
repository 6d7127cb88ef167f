// The awaited-event list: command answers, arming supervision and trouble escalation that
// the kernel waits for, each with its code, device and card.
// pending: Device commands and awaited events
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/command_records.h"

namespace qardoa::krn {

class TDM_44;

class TCockedEventHandler {
 public:
  virtual ~TCockedEventHandler() = default;

  // Drops the card's awaited events of the code; the number dropped.
  virtual std::int32_t DropCockedByAECODECustId2(std::int32_t CustId, std::int32_t aeCode,
                                                 std::int32_t DropMode);
  // The same, of the events that match the three modes; XoId := the key holder of the
  // dropped event.
  virtual std::int32_t DropCockedByAECODECustId2(std::int32_t CustId, std::int32_t aeCode, std::int32_t DropMode,
                                                 std::int32_t Mode2, std::int32_t Mode3, std::int32_t& XoId);
  // Drops the awaited events of the device's cards after a command it cannot execute; the
  // number dropped.
  virtual std::int32_t DropCockedEventByBranchFailed(std::int32_t OpId, std::int32_t Link);
  // Drops the awaited command events of a device whose direction failed; the number dropped.
  virtual std::int32_t DropCockedEventByBranchFailed2(std::int32_t OpId, std::int32_t Link,
                                                      std::int32_t CmdCode);
  // The name of the card's awaited event of the code; false when it has none.
  virtual bool GetCockedEventNameByCustIDAndAECode(std::int32_t CustId, std::int32_t aeCode,
                                                   std::string& Name);
  // Registers the command record as an awaited event of its aeEventCode that fires after
  // TimeoutSecs unless its answer comes; Replace drops an older one of the same card and code.
  virtual bool AddCockedEvent(const TKrnEventHandlerRec& Rec, std::int32_t TimeoutSecs,
                              std::int32_t Tries, bool Replace);
  // Moves the fire time of the card's awaited events (of Code; -1: any) to Secs from now.
  virtual void UpdateFireTime(std::int32_t CustId, std::int32_t Secs, std::int32_t Code);
  // The mode of a running automatic technical-means check of the loop; negative when none.
  virtual std::int32_t IsTSAutoCheckMode(std::int32_t DevId, std::int32_t LoopId);
  // True when an awaited event of code 640 is registered for the card.
  virtual bool WeTakeTS(std::int32_t CustId);
  // True when the card has an awaited event of the code (low 15 bits) with a command above
  // 0, which goes to CmdCode.
  virtual bool GetCockedEventCmdCodeByCustId(std::int32_t CustId, std::int32_t Code,
                                             std::int32_t& CmdCode);
  // The arming-control timer.
  virtual bool IsArmReqTimerEnabled();
  virtual void SetArmReqTimerEnabled(bool On);
  // True when the card has an awaited event of the code; Left := its count of tries left.
  virtual bool GetCockedEventParamsByCustId(std::int32_t CustId, std::int32_t aeCode, std::int32_t& Left);
  // Restarts the timers of the card's awaited events of the code; CountDown uses up one try;
  // true when one was found.
  virtual bool RestartCockedEventByCustId(std::int32_t CustId, std::int32_t aeCode, bool CountDown);
  // Marks the device's awaited event of the code as answered with Result; 1 when found.
  virtual std::int32_t DropCockedEventById_DevAndAeCode(std::int32_t DevId, std::int32_t aeCode,
                                                        std::int32_t Result);
  // Finds the device's awaited event of the code, drops it (DropIt) and gives its command
  // code; true when one was found.
  virtual bool FindAndDropCE_ByDevIdAndAEC(std::int32_t DevId, std::int32_t aeCode, bool DropIt,
                                           std::int32_t& CmdCode);
  // Finds the device's awaited relay command (code 1280, command 45, 46, 58, 66 or 67) for
  // the switch number (any switch when below 1), marks it done with DropIt and gives its
  // command code; true when found.
  virtual bool FindAndDropSwCE_ByDevIdAndSwNum(std::int32_t DevId, std::int32_t SwNum, bool DropIt,
                                               std::int32_t& CmdCode);
  // Drops all awaited events of the card.
  virtual void DropCockedEventByCustId2(std::int32_t CustId);
  // The automatic removal of operator requests.
  virtual void SetAutoDropReqsTimerEnabled(bool On);
  // A hardware-fault warning of the object: DropIt drops its awaited fault event, otherwise
  // one is added; true when added.
  virtual bool CheckHWFailWarning(TDM_44& tfdm, std::int32_t DevId, bool DropIt);
  // The code of the card's awaited operator command, > 0 when found; its tag bytes go to
  // TagBuf.
  virtual std::int32_t GetPCComandByCustId2(std::int32_t CustId, std::uint8_t* TagBuf, bool DoDropGetStateCmd,
                                            bool DoSearchByCustId, bool DoDropFwUCmd);
  // The code of the card's awaited command of the kind (0: any), > 0 when found; its tag
  // bytes go to TagBuf.
  virtual std::int32_t GetPCComandByCustId3(std::int32_t CustId, std::uint8_t* TagBuf, std::int32_t Kind);
  // Restarts the timer of the card's awaited command.
  virtual void RestartPCComandTimer(std::int32_t CustId, std::int32_t ObjId);
  // Starts (mode 0) the check of the keys a controller holds; false when it cannot start.
  virtual bool UpdateVekraKeysReq(std::int32_t DevId, std::int32_t Mode);
  // Drops the card's awaited events of the code that wait for the answer to the command.
  virtual void DropCockedEventByCustIdAECMDCodes(std::int32_t CustId, std::int32_t aeCode,
                                                 std::int32_t CmdCode);
  // Drops the card's awaited trouble-to-alarm escalation after DropDelay seconds.
  virtual void DropFail2AlarmByCustId2(std::int32_t CustId, std::int32_t DropDelay);
  // The code of the card's awaited event; 0 when it has none.
  virtual std::int32_t GetAECodeByCustId(std::int32_t CustId);
  // Drops the device's awaited branch-failure events of the commands.
  virtual void DropCockedEventByBranchFailedA(std::int32_t OpId, const std::vector<std::int32_t>& CmdCodes);

  // Counts Tries branch messages against the device's awaited event of the code; true when
  // it has one.
  virtual bool IncCockedEventBranchMsgCountByDeviceId(std::int32_t Id_Dev, std::int32_t aeCode, std::int32_t Tries);

  // The index of the card's awaited event of the code; negative when it has none.
  virtual std::int32_t GetCockedByAECODECustId(std::int32_t CustId, std::int32_t aeCode);

  // Asks the list to send all its awaited events.
  std::atomic<bool> SendAllCookEv{false};
};

// The list; null while the kernel starts, and callers then skip it.
extern std::atomic<TCockedEventHandler*> KrnCockedEvents;

}  // namespace qardoa::krn
