// What the tests of the tester's slots share: the slots on the test's own module and
// object cache, the kernel's clock stopped, the device command sender replaced by a ring
// the test empties, and the awaited-event list replaced by one that records its calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/alarms/gsm_notify.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/core/worker_thread_base.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/hardware/tests/hardware_test_kit.h"
#include "kernel/interpreter/ravix_cmd_queue.h"

namespace qardoa::krn::hwtest {

// Stands in for the packet sender: its ring takes the records, the test takes them out.
class TCmdSink : public TGTforGlobal {
 public:
  TCmdSink() : TGTforGlobal(nullptr, "CmdSink") {}
  std::vector<TKrnCmdPtr> Take() {
    std::vector<TKrnCmdPtr> out;
    void* msg = nullptr;
    while (GetGTMsgFromBuffer(msg)) out.emplace_back(static_cast<TKrnCmdQueueHandlerRec*>(msg));
    return out;
  }

 protected:
  void Execute() override {}
};

class TRecordingCockedEvents : public TCockedEventHandler {
 public:
  bool AddCockedEvent(const TKrnEventHandlerRec& Rec, std::int32_t, std::int32_t, bool) override {
    Added.push_back(Rec);
    return true;
  }
  bool CheckHWFailWarning(TDM_44&, std::int32_t DevId, bool DropIt) override {
    Warnings.push_back(Format("%d,%s", DevId, DropIt ? "true" : "false"));
    return !DropIt;
  }
  std::vector<TKrnEventHandlerRec> Added;
  std::vector<std::string> Warnings;
};

class HWTesterTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    KrnNotReady.store(false);
    KrnStopping.store(false);
    KrnCompLA = 0x1234;
    fSink = TThread::Create<TCmdSink>();
    KrnRavixPacketSender.store(fSink.get());
    KrnCockedEvents.store(&Cock);
    fSavedParams = {parControllerTimeWaitNormal.load(), parSKDControllerTimeWaitNormal.load(),
                    parWayPointCheckPeriod.load(), parContactIDCommTestTime.load(),
                    parBSServersMonitorTimeWaitNormal.load(), parControllerRepeatError.load()};
    parControllerRepeatError = 3;
    RavixCalls().flag = [this](std::uint64_t Port, const ravix_addr_t*, std::uint8_t* Flag) {
      Ravix.push_back("flag " + std::to_string(Port));
      *Flag = FlagValue;
      return FlagResult;
    };
    Slots = std::make_unique<THWTesterSlots>(
        &DM, "TThrHWTester", [this] { return ExitNow; }, [](std::int32_t) {}, Settings);
  }
  void TearDown() override {
    Slots.reset();
    KrnCockedEvents.store(nullptr);
    KrnRavixPacketSender.store(nullptr);
    fSink->Take();
    fSink.reset();
    parControllerTimeWaitNormal = fSavedParams[0];
    parSKDControllerTimeWaitNormal = fSavedParams[1];
    parWayPointCheckPeriod = fSavedParams[2];
    parContactIDCommTestTime = fSavedParams[3];
    parBSServersMonitorTimeWaitNormal = fSavedParams[4];
    parControllerRepeatError = fSavedParams[5];
    FreeGsmNotifySender();
    KrnNotReady.store(true);
    KrnCompLA = 0;
    HardwareTest::TearDown();
  }

  std::vector<TKrnCmdPtr> Commands() { return fSink->Take(); }
  static TDateTime Minutes(double N) { return N * kHWTesterMinute; }
  static TDateTime Seconds(double N) { return N * kHWTesterSecond; }
  static TDateTime NowIs() { return KrnNow(); }
  static void Advance(TDateTime Span) { KrnAdvanceClock(static_cast<std::int64_t>(Span * 86400000.0 + 0.5)); }
  // The events written since the last take, as "object,user,code,msg id,class,card,key holder|text".
  static std::vector<std::string> Events(const std::vector<TPendingCall>& Calls) { return CallsOf(Calls, "xLogEvent"); }

  THWTesterSettings Settings;
  std::unique_ptr<THWTesterSlots> Slots;
  TRecordingCockedEvents Cock;
  bool ExitNow = false;
  std::uint8_t FlagValue = 0;
  std::int32_t FlagResult = 0;

 private:
  TThreadPtr<TCmdSink> fSink;
  std::vector<std::int32_t> fSavedParams;
};

}  // namespace qardoa::krn::hwtest
