// The card cases' tests: the interpreter's tree and real caches, alarm table and event tape,
// with the awaited-event list, the SMS notices and the action results recorded, and the
// global switches the cases read restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/card_state_steps.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kLoop2Card = 502;

class CardCasesCockedEvents : public ArmingCockedEvents {
 public:
  void DropFail2AlarmByCustId2(std::int32_t CustId, std::int32_t DropDelay) override {
    Fail2AlarmDrops.push_back({CustId, DropDelay});
  }
  std::int32_t GetAECodeByCustId(std::int32_t) override { return AECode; }
  bool IncCockedEventBranchMsgCountByDeviceId(std::int32_t Id_Dev, std::int32_t aeCode, std::int32_t Tries) override {
    BranchCounts.push_back({Id_Dev, aeCode, Tries});
    return true;
  }
  void DropCockedEventByBranchFailedA(std::int32_t OpId, const std::vector<std::int32_t>& CmdCodes) override {
    BranchFailedA.push_back(OpId);
    BranchFailedACodes = CmdCodes;
  }
  std::int32_t DropCockedEventByBranchFailed(std::int32_t OpId, std::int32_t Link) override {
    BranchFailedDrops.push_back({OpId, Link});
    return 0;
  }
  std::int32_t GetPCComandByCustId3(std::int32_t CustId, std::uint8_t* TagBuf, std::int32_t) override {
    if (CustId != PollCust) return 0;
    TagBuf[0] = 1;
    return PollCmd;
  }

  std::vector<std::vector<std::int32_t>> Fail2AlarmDrops;
  std::vector<std::vector<std::int32_t>> BranchCounts;
  std::vector<std::int32_t> BranchFailedA;
  std::vector<std::int32_t> BranchFailedACodes;
  std::vector<std::vector<std::int32_t>> BranchFailedDrops;
  std::int32_t AECode = 0;
  std::int32_t PollCust = -1;  // the card with an awaited command, with parameters
  std::int32_t PollCmd = 61;
};

struct TCardNotice {
  std::string Func;
  std::int32_t Cust, Pm;
  std::int32_t Xo, XoNum;
};

struct TCardAnswer {
  std::int32_t Cust, Status, StatusEx;
  bool Good;
  std::string Param1;
};

// What one call left behind.
struct TCardEffects {
  std::vector<TPendingCall> Events;       // "xLogEvent": object, user, code, message id, class, card, key holder
  std::vector<TPendingCall> DeviceStates;  // "xUpdateDeviceState": object, state, extended, hardware
  std::vector<TCardWrite> CardWrites;
  std::vector<TPendingCall> Calls;  // the pending neighbours
};

class CardCasesTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    for (std::atomic<bool>* flag : Switches()) saved.push_back(flag->load());
    for (std::atomic<bool>* flag : Switches()) flag->store(false);
    savedOptions = KrnOptionFlags.load();
    savedAutoCheck = parAutoHandleAlarmsAfterLineFix.load();
    parAutoHandleAlarmsAfterLineFix.store(0);
    probe = std::make_unique<StateUpdateProbe>();
    KrnCockedEvents.store(&cocked);
    SetCustStateNotify([this](const std::string& F, std::int32_t C, std::int32_t P, const std::string&,
                              std::int32_t X, std::int32_t N) { notices.push_back({F, C, P, X, N}); });
    SetCardActionResultSink([this](std::int32_t C, std::int32_t S, std::int32_t E, bool G, const std::string& P) {
      answers.push_back({C, S, E, G, P});
    });
    for (const std::int32_t card : {kDeviceCard, kLoop1Card, kLoop2Card}) AddCard(card);
    NodeOf(kLoop2)->cust_id = kLoop2Card;
    Take();
  }
  void TearDown() override {
    SetCustStateNotify({});
    SetCardActionResultSink({});
    KrnCockedEvents.store(nullptr);
    probe.reset();
    std::size_t i = 0;
    for (std::atomic<bool>* flag : Switches()) flag->store(saved[i++]);
    KrnOptionFlags.store(savedOptions);
    parAutoHandleAlarmsAfterLineFix.store(savedAutoCheck);
    InterpreterTest::TearDown();
  }

  static std::vector<std::atomic<bool>*> Switches() {
    return {&parTriggerToAlarmOnArmCmd, &parFixArmOrDisArmWithoutCmd, &parSoundOnSameZoneLoops,
            &parPutPatrolMarksIntoGlass, &parUnknownPIN2Alarm, &KrnLogAOT};
  }

  // A message of the device's card from loop 1 (panic loops and the rest set by Edit).
  TKrnMsgHandlerRec Msg(std::int32_t Code, std::int32_t State, std::int32_t StateEx, std::int32_t EventCode = 0) {
    return MhrBuilder(Code)
        .Op(kDevice)
        .OpKind(157, 5)
        .Cust(kDeviceCard)
        .Loop(kLoop1, 1)
        .CustState(State, StateEx)
        .Event(EventCode, 0x44000)
        .Xo(44)
        .With([](TKrnMsgHandlerRec& r) {
          r.Cust_CurrentXoNum = 4;
          r.EventId = 900000;
          r.CanDropGZAction = true;
        })
        .Build();
  }
  bool Examine(TKrnMsgHandlerRec& R, bool Skip = false) { return xExamineCustStatus3(R, DM, Skip ? 1 : 0); }

  TCardEffects Take() {
    TCardEffects e;
    e.Calls = TakePendingCalls();
    e.Events = TakeTapeEvents();
    e.DeviceStates = TakeStateWrites();
    e.CardWrites = CardWritesOf(TakeQueuedKrnQueries());
    TakeExaminedCards();
    probe->Take();
    return e;
  }

  // An alarm of the card standing in the table.
  static std::uint32_t PutAlarm(std::uint32_t Id, std::int32_t Card, std::int32_t Obj, std::int32_t Pot,
                                std::int32_t Code, std::int32_t Fact = 4) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = Obj;
    a.CustId = Card;
    a.AlarmFact = Fact;
    a.AlarmStatus = Code;
    EXPECT_TRUE(LocalAlarmTable()->AddAlarm(a));
    return Id;
  }
  // The alarms standing for the card in the pot.
  static std::vector<TAlarmRec> AlarmsIn(std::int32_t Card, std::int32_t Pot) {
    std::vector<TAlarmRec> found;
    for (const TAlarmRec& a : StandingAlarms())
      if (a.CustId == Card && a.id_Glass == Pot) found.push_back(a);
    return found;
  }
  static std::string AotLog() { return test::ReadFile(GetDatedLogFileName("AOT", "log", -1)); }
  static std::vector<std::vector<std::int64_t>> ArgsOf(const std::vector<TPendingCall>& Calls) {
    std::vector<std::vector<std::int64_t>> args;
    for (const TPendingCall& c : Calls) args.push_back(c.Args);
    return args;
  }
  static std::vector<std::int64_t> Codes(const std::vector<TPendingCall>& Events) {
    std::vector<std::int64_t> codes;
    for (const TPendingCall& e : Events) codes.push_back(e.Args[2]);
    return codes;
  }

  std::unique_ptr<StateUpdateProbe> probe;
  CardCasesCockedEvents cocked;
  std::vector<TCardNotice> notices;
  std::vector<TCardAnswer> answers;
  std::vector<bool> saved;
  std::uint32_t savedOptions = 0;
  std::int32_t savedAutoCheck = 0;
};

}  // namespace qardoa::krn::testing
