// The card state machine's frame on the real caches: its "ExtMHl" lines, the dispatch of
// codes without a case, the case-open state of branch cards, the state update, the SMS
// notification rules (with the notifier recorded) and the scenario hand-off after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/intake/card_state_cases.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_scenarios.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/intake/tests/state_update_probe.h"
#include "kernel/types/message_codes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string LogFile(std::string_view Name) { return GetDatedLogFileName(Name, "log", -1); }

struct TNotice {
  std::string Func;
  std::int32_t Cust, Pm;
  std::string AddInfo;
  std::int32_t Xo, XoNum;
};

class CardStateMachine : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    DevTraceOn.store(true);
    probe = std::make_unique<StateUpdateProbe>();
    fExtFrom = test::ReadFile(LogFile("ExtMHl")).size();
    fErrFrom = ErrorLog().size();
    SetCustStateNotify([this](const std::string& F, std::int32_t C, std::int32_t P, const std::string& A,
                              std::int32_t X, std::int32_t N) {
      if (raise) throw std::runtime_error("нет связи с модемом");
      notices.push_back({F, C, P, A, X, N});
    });
    SetScenarioTransport({[](std::int16_t) { return true; },
                          [this](const TKrnMemoryStream&, std::int16_t, const std::string&, std::int32_t) {
                            ++scenarios;
                            return 1;
                          }});
    AddCard(kDeviceCard);
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    SetCustStateNotify({});
    SetScenarioTransport({});
    SetCustStateDispatchTable(nullptr);
    probe.reset();
    DevTraceOn.store(false);
    InterpreterTest::TearDown();
  }

  std::string ExtLines() { return test::ReadFile(LogFile("ExtMHl")).substr(fExtFrom); }
  std::string Errors() { return ErrorLog().substr(fErrFrom); }

  TKrnMsgHandlerRec Msg(std::int32_t Code, std::int32_t State = 3, std::int32_t StateEx = 0) {
    return MhrBuilder(Code).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Loop(kLoop1, 1).CustState(State, StateEx).Xo(44)
        .With([](TKrnMsgHandlerRec& r) { r.Cust_CurrentXoNum = 4; })
        .Build();
  }
  bool Examine(TKrnMsgHandlerRec& R) { return xExamineCustStatus3(R, DM, 0); }

  std::unique_ptr<StateUpdateProbe> probe;
  std::vector<TNotice> notices;
  bool raise = false;
  int scenarios = 0;
  std::size_t fExtFrom = 0, fErrFrom = 0;
};

TEST_F(CardStateMachine, NoCardLogsOnlyEntryAndExit) {
  TKrnMsgHandlerRec r = Msg(14);
  r.cust_id = 0;
  EXPECT_FALSE(Examine(r));
  EXPECT_EQ(ExtLines().find("------->xExamineCustStatus3(PMCode=" + KrnMsgCodeToStr(14) + ")") != std::string::npos,
            true);
  EXPECT_THAT(ExtLines(), HasSubstr("<-------xExamineCustStatus3"));
  EXPECT_TRUE(probe->Take().empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(scenarios, 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(CardStateMachine, EntryLineNamesTheCodeInRussian) {
  TKrnMsgHandlerRec r = Msg(1);
  Examine(r);
  EXPECT_THAT(ExtLines(), HasSubstr("------->xExamineCustStatus3(PMCode=Взят)"));
}

TEST_F(CardStateMachine, CodeWithoutCaseIsLoggedAndStillQueuesTheUpdate) {
  TKrnMsgHandlerRec r = Msg(119);
  Examine(r);
  EXPECT_THAT(Errors(), HasSubstr("Missing card Cust_Status handler(pmCode=119)"));
  const auto cards = probe->TakeCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].CustId, kDeviceCard);
  EXPECT_EQ(cards[0].OP_Id, kDevice);
  EXPECT_EQ(cards[0].ShlId, kLoop1);
  EXPECT_EQ(cards[0].XoId, 44);
  EXPECT_EQ(cards[0].Tag_, 0);
  EXPECT_EQ(notices.size(), 1u);  // it may still notify
  EXPECT_THAT(ExtLines(), HasSubstr("<-------xExamineCustStatus3"));
}

TEST_F(CardStateMachine, TailOnlyCodeLogsNoError) {
  TKrnMsgHandlerRec r = Msg(100);
  Examine(r);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(probe->TakeCards().size(), 1u);
}

TEST_F(CardStateMachine, DispatchTableCoversEachCodeOnce) {
  const std::span<const TCustStateCaseEntry> table = CustStateDispatchTable();
  std::vector<int> seen(400, 0);
  for (const TCustStateCaseEntry& e : table)
    for (std::int32_t c = e.From; c <= e.To; ++c)
      if (c < 400) ++seen[static_cast<std::size_t>(c)];
  for (std::size_t c = 0; c < seen.size(); ++c) EXPECT_LE(seen[c], 1) << c;
  EXPECT_EQ(std::string(FindCustStateCase(53)->Name), "pmCaseAlreadyOpened");
  EXPECT_EQ(FindCustStateCase(180)->Case, &pmBreakingCase);
  EXPECT_EQ(FindCustStateCase(323)->Case, &pmBranchFailedCase);
  EXPECT_EQ(FindCustStateCase(10321)->Case, &pmCurrentChannelFault2Case);
  EXPECT_EQ(FindCustStateCase(100)->Case, nullptr);
  EXPECT_EQ(FindCustStateCase(119), nullptr);
  EXPECT_EQ(FindCustStateCase(63), nullptr);
}

TEST_F(CardStateMachine, OpenCaseOfABranchCardTakesState184) {
  for (const std::uint8_t bits : {std::uint8_t{0x88}, std::uint8_t{0x08}}) {
    SCOPED_TRACE(int(bits));
    NodeOf(kDevice)->ObjInfo.LayoutA.IntOPSensors = bits;
    TKrnMsgHandlerRec r = Msg(100, 2, 0);
    r.OPSubtype = 603;
    r.IsBranchCard = true;
    r.Cust_StatusUpdated = 45000.25;
    const bool result = Examine(r);
    const auto writes = CardWritesOf(TakeQueuedKrnQueries());
    const auto cards = probe->TakeCards();
    ASSERT_EQ(cards.size(), 1u);  // only the tail's own update: the write tells no client
    EXPECT_EQ(cards[0].Tag_, 0);
    const TDateTime stateTime = r.Cust_StatusUpdated;
    EXPECT_EQ(stateTime, 45000.25);
    if (bits == 0x08) {
      EXPECT_FALSE(result);
      EXPECT_TRUE(writes.empty());
      EXPECT_EQ(std::int32_t{+r.Cust_StatusEx}, 0);
      continue;
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(std::int32_t{+r.Cust_StatusEx}, 184);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].CardId, kDeviceCard);
    EXPECT_THAT(writes[0].Set, HasSubstr("CUSTSTATUSEX=184"));
  }
}

void Raises(TCustStateCall&) { throw std::runtime_error("сбой обработчика"); }

TEST_F(CardStateMachine, ExceptionInACaseIsLoggedAndTheExitLineFollows) {
  static const TCustStateCaseEntry entries[] = {{14, 14, &Raises, "pmAlarm"}};
  static const std::span<const TCustStateCaseEntry> table(entries);
  SetCustStateDispatchTable(&table);
  TKrnMsgHandlerRec r = Msg(14);
  EXPECT_FALSE(Examine(r));
  EXPECT_THAT(Errors(), HasSubstr("xExamineCustStatus3"));
  EXPECT_THAT(Errors(), HasSubstr("сбой обработчика"));
  EXPECT_THAT(ExtLines(), HasSubstr("<-------xExamineCustStatus3"));
}

struct TNotifyCase {
  const char* Name;
  std::int32_t Code;
  std::int32_t OldState, OldStateEx;
  std::int32_t QueryCmd;
  bool Gadget;
  bool Expected;
};

class TailNotification : public CardStateMachine, public ::testing::WithParamInterface<TNotifyCase> {};

TEST_P(TailNotification, SendsOnlyWhenTheRulesAllow) {
  const TNotifyCase& c = GetParam();
  TKrnMsgHandlerRec r = Msg(c.Code, c.OldState, c.OldStateEx);
  r.QueryCmdCode = c.QueryCmd;
  r.IsGadgetFormEnabled = c.Gadget;
  Examine(r);
  // The tail's own notice; a case may send its own in its place.
  std::erase_if(notices, [](const TNotice& N) { return N.Func != "CustStatus"; });
  ASSERT_EQ(notices.size(), c.Expected ? 1u : 0u);
  if (!c.Expected) return;
  EXPECT_EQ(notices[0].Func, "CustStatus");
  EXPECT_EQ(notices[0].Cust, kDeviceCard);
  EXPECT_EQ(notices[0].Pm, c.Code);
  EXPECT_EQ(notices[0].AddInfo, "");
  EXPECT_EQ(notices[0].Xo, 44);
  EXPECT_EQ(notices[0].XoNum, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TailNotification,
    ::testing::Values(TNotifyCase{"UnchangedFireAlarm", 25, 3, 0, 0, false, false},
                      TNotifyCase{"UnchangedPatrol", 16, 3, 0, 0, false, true},
                      TNotifyCase{"AnswerToAZonePoll", 16, 3, 0, 61, false, false},
                      TNotifyCase{"AnswerToAPoll", 14, 3, 0, 4, false, false},
                      TNotifyCase{"GadgetForms", 16, 3, 0, 0, true, false},
                      TNotifyCase{"LinkRestoredAfterLinkAlarm", 42, 7, 77, 0, false, true},
                      TNotifyCase{"LinkRestoredAfterButtonAlarm", 42, 7, 31, 0, false, false},
                      TNotifyCase{"BranchFailure", 41, 3, 0, 0, false, false},
                      TNotifyCase{"DisarmAfterDuress", 2, 7, 24, 0, false, false}),
    [](const ::testing::TestParamInfo<TNotifyCase>& I) { return std::string(I.param.Name); });

TEST_F(CardStateMachine, WithoutNotifierNothingIsSent) {
  SetCustStateNotify({});
  ASSERT_EQ(KrnGsmNotify.load(), nullptr);
  TKrnMsgHandlerRec r = Msg(16);
  Examine(r);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(Errors(), "");
}

TEST_F(CardStateMachine, RaisingNotifierIsLoggedAndTheScenarioStillRuns) {
  ASSERT_GE(cache->Scripts_AddScript(1, "run()", "Свет"), 0);
  ASSERT_GE(cache->Scripts_AddScriptLink(1, kDevice), 0);
  raise = true;
  TKrnMsgHandlerRec r = Msg(16);
  Examine(r);
  EXPECT_THAT(Errors(), HasSubstr("xExamineCustStatus3(AddGsmNotify)"));
  EXPECT_THAT(Errors(), HasSubstr("нет связи с модемом"));
  EXPECT_EQ(scenarios, 1);
}

}  // namespace
}  // namespace qardoa::krn::testing
