// Test helpers of the arming handlers: an awaited-event list that answers what a test sets
// and notes what it is given, a recorder of re-entered codes, and the fixture that installs
// both over the interpreter's test kit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernel/globals/global_params.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"

namespace qardoa::krn::testing {

class ArmingCockedEvents : public RecordingCockedEvents {
 public:
  bool AddCockedEvent(const TKrnEventHandlerRec& Rec, std::int32_t TimeoutSecs, std::int32_t Tries,
                      bool Replace) override {
    Added.push_back(Rec);
    AddedTimeouts.push_back(TimeoutSecs);
    (void)Tries;
    (void)Replace;
    return true;
  }
  void UpdateFireTime(std::int32_t CustId, std::int32_t Secs, std::int32_t Code) override {
    FireTimes.push_back({CustId, Secs, Code});
  }
  std::int32_t IsTSAutoCheckMode(std::int32_t, std::int32_t) override { return AutoCheckMode; }
  bool WeTakeTS(std::int32_t) override { return TakeTS; }
  bool IsArmReqTimerEnabled() override { return TimerOn; }
  void SetArmReqTimerEnabled(bool On) override { TimerOn = On; }

  bool GetCockedEventParamsByCustId(std::int32_t CustId, std::int32_t aeCode, std::int32_t& Left) override {
    if (CustId != SupervisedCust || aeCode != SupervisedCode) return false;
    Left = TriesLeft;
    return true;
  }
  bool RestartCockedEventByCustId(std::int32_t CustId, std::int32_t aeCode, bool CountDown) override {
    Restarts.push_back({CustId, aeCode, CountDown ? 1 : 0});
    return true;
  }
  std::int32_t DropCockedEventById_DevAndAeCode(std::int32_t DevId, std::int32_t aeCode, std::int32_t Result) override {
    DeviceDrops.push_back({DevId, aeCode, Result});
    return 1;
  }
  bool FindAndDropCE_ByDevIdAndAEC(std::int32_t DevId, std::int32_t aeCode, bool DropIt, std::int32_t& CmdCode) override {
    Finds.push_back({DevId, aeCode, DropIt ? 1 : 0});
    CmdCode = FoundCmd;
    return FoundCmd > 0;
  }
  void DropCockedEventByCustId2(std::int32_t CustId) override { CardDrops.push_back(CustId); }
  std::int32_t GetPCComandByCustId2(std::int32_t CustId, std::uint8_t*, bool, bool, bool) override {
    const auto found = PendingCmds.find(CustId);
    return found == PendingCmds.end() ? 0 : found->second;
  }
  bool CheckHWFailWarning(TDM_44&, std::int32_t DevId, bool DropIt) override {
    HwWarnings.push_back({DevId, DropIt ? 1 : 0});
    return !DropIt;
  }

  std::vector<TKrnEventHandlerRec> Added;
  std::vector<std::int32_t> AddedTimeouts;
  std::vector<std::vector<std::int32_t>> FireTimes;
  std::vector<std::vector<std::int32_t>> Restarts;
  std::vector<std::vector<std::int32_t>> DeviceDrops;
  std::vector<std::vector<std::int32_t>> Finds;
  std::vector<std::int32_t> CardDrops;
  std::vector<std::vector<std::int32_t>> HwWarnings;
  std::map<std::int32_t, std::int32_t> PendingCmds;  // card -> awaited operator command
  std::int32_t SupervisedCust = -1;  // the card with an awaited arming supervision
  std::int32_t SupervisedCode = 8;
  std::int32_t TriesLeft = 0;
  std::int32_t FoundCmd = 0;  // command of the awaited answer a device has, 0 for none
  std::int32_t AutoCheckMode = -1;
  bool TakeTS = false;
  bool TimerOn = false;
};

// One call of a handler put in place of a re-entered code.
struct TReEntered {
  std::int32_t Code = 0;
  std::int32_t PrevPmCode = 0;
  std::int32_t Depth = 0;
  std::int32_t SecsForCall = 0;
  std::int32_t EventCode = 0;
};
inline std::vector<TReEntered>& ReEnteredCalls() {
  static std::vector<TReEntered> calls;
  return calls;
}
inline TMHEnd NoteReEntry(TMHFrame& F) {
  ReEnteredCalls().push_back({F.MHR.MsgCode, F.PrevPmCode, F.Depth, F.MHR.Cust_SecsForCall, F.MHR.EventCode});
  F.Result = 1000 + F.MHR.MsgCode;
  return TMHEnd::Stop;
}

class ArmingTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    KrnCockedEvents.store(&cocked);
    ReEnteredCalls().clear();
    for (std::atomic<bool>* flag : {&parAutoCmdsWhileInAlarm, &parAlarmOnDisarm, &parAlarmOnUnknownAutoDisarm,
                                    &parForbidAutoArmNoMains, &parPutArmRequestsIntoGlass, &parSinglePassDay})
      saved.push_back(flag->load());
    parAutoCmdsWhileInAlarm.store(false);
    parAlarmOnDisarm.store(false);
    parAlarmOnUnknownAutoDisarm.store(false);
    parForbidAutoArmNoMains.store(false);
    parPutArmRequestsIntoGlass.store(false);
    parSinglePassDay.store(false);
    savedNoTz = parNoAutoArmOutsideSchedule.load();
    parNoAutoArmOutsideSchedule.store(false);
  }
  void TearDown() override {
    std::size_t i = 0;
    for (std::atomic<bool>* flag : {&parAutoCmdsWhileInAlarm, &parAlarmOnDisarm, &parAlarmOnUnknownAutoDisarm,
                                    &parForbidAutoArmNoMains, &parPutArmRequestsIntoGlass, &parSinglePassDay})
      flag->store(saved[i++]);
    parNoAutoArmOutsideSchedule.store(savedNoTz);
    InterpreterTest::TearDown();
  }

  // Puts the re-entry recorder in place of the codes.
  void CatchReEntries(std::initializer_list<std::int32_t> Codes) {
    for (const std::int32_t code : Codes) dispatch.Set(code, NoteReEntry, "caught");
  }

  // Runs the record and takes what its neighbours were asked.
  std::vector<TPendingCall> RunAndTake(TKrnMsgHandlerRec& Rec, std::int32_t PrevPmCode = 0) {
    TakeCallsAndEvents();
    last = Run(Rec, PrevPmCode);
    return TakeCallsAndEvents();
  }

  // The event codes written, in order.
  static std::vector<std::int64_t> EventCodes(const std::vector<TPendingCall>& Calls) {
    std::vector<std::int64_t> codes;
    for (const TPendingCall& call : CallsOf(Calls, "xLogEvent")) codes.push_back(call.Args[2]);
    return codes;
  }

  ArmingCockedEvents cocked;
  ScopedDispatch dispatch;
  std::int32_t last = 0;
  std::vector<bool> saved;
  bool savedNoTz = false;
};

}  // namespace qardoa::krn::testing
