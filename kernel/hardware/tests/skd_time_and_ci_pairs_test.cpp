#include "kernel/hardware/skd_time_and_ci_pairs.h"

#include "kernel/channels/mixor_handler.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/tests/hw_tester_kit.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CIDialString, IsTrimmedCutAndPaddedWithF) {
  const struct {
    const char* Phone;
    const char* Dial;
  } cases[] = {
      {"  89001234567  ", "89001234567FFFFF"},
      {"1234567890123456", "123456789012345F"},
      {"123456789012345", "123456789012345F"},
      {"", "FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CIDialString(c.Phone), c.Dial) << c.Phone;
    const std::string name = CIAwaitedEventName(c.Phone);
    EXPECT_EQ(name, std::string(16, '0') + c.Dial);
    EXPECT_EQ(name.size(), 32u);
  }
}

TEST(SkdControllerMinutes, CountsWholeMinutesFromTheThirdOfJanuary2005) {
  EXPECT_EQ(SkdControllerMinutes(EncodeDateTime(2005, 1, 3, 0, 0, 0, 0)), 0);
  EXPECT_EQ(SkdControllerMinutes(EncodeDateTime(2005, 1, 3, 0, 0, 59, 999)), 0);
  EXPECT_EQ(SkdControllerMinutes(EncodeDateTime(2005, 1, 4, 0, 1, 59, 0)), 1441);
  EXPECT_EQ(SkdControllerMinutes(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0)),
            (8018 * 1440) + 600);  // 8018 days from 03.01.2005 to 17.12.2026
}

// A computer (5) with the four kinds of access-control servers, each with a line (159/6 or
// 159/15) carrying one controller (type 150).
class SkdTimeSetting : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    parSKDControllerTimeWaitNormal = 5;
    MixorMsgHandler.store(&fMixor);
    KrnLogCustChecker = true;
    Add(5, 0, 152, 1);
    Add(20, 5, 156, 20);  // A: manager
    Add(21, 20, 159, 15);
    Add(22, 21, 150, 1);
    Add(40, 5, 159, 7);  // B: TCP/IP communicator
    Add(41, 40, 159, 6);
    Add(42, 41, 150, 1);
    Add(30, 5, 159, 10);  // C: office server
    Add(31, 30, 159, 6);
    Add(32, 31, 150, 1);
    Add(50, 5, 159, 14);  // D: access-control server
    Add(51, 50, 159, 6);
    Add(52, 51, 150, 1);
    TakePendingCalls();
  }
  void TearDown() override {
    KrnLogCustChecker = false;
    MixorMsgHandler.store(nullptr);
    HWTesterTest::TearDown();
  }
  TMixorMsgHandler fMixor;
};

TEST_F(SkdTimeSetting, EveryControllerIsMarkedAndOnlyThoseBehindAWorkingServerGetTheTimeCommand) {
  fCache->Set_ObjectStates(30, 110, 0, 110);
  fCache->Set_ObjectStates(50, 110, 0, 110);  // no state test for the server of group D
  Slots->SkdTimeSetting();
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(CallsOf(calls, "xUpdateDeviceState"),
              ElementsAre("22,108,4,108", "42,108,4,108", "32,108,4,108", "52,108,4,108"));
  const std::string minutes = std::to_string(SkdControllerMinutes(NowIs()));
  EXPECT_THAT(CallsOf(calls, "TMixorMsgHandler.AddMixorCmd"), ElementsAre("50,52,266," + minutes + ",-1,0"));
  ASSERT_EQ(Cock.Added.size(), 1u);
  EXPECT_EQ(+Cock.Added[0].aeEventCode, 832);
  EXPECT_EQ(+Cock.Added[0].DevId, 52);
  EXPECT_EQ(+Cock.Added[0].UT_id, 50);
  EXPECT_EQ(+Cock.Added[0].OP_id, 0);
  const std::string log = NamedLogText("CustChecker");
  EXPECT_NE(log.find("Не была произведена установка времени на контроллерах СКД с id = 32, т.к. состояние "
                     "Mixor_OFFICE - \"" + KrnStateToStr(110) + "\" время "),
            std::string::npos);
  EXPECT_NEAR(Slots->fDTStartTestingSKD, NowIs() + Minutes(5), Seconds(0.001));

  fCache->Set_ObjectStates(30, 106, 0, 106);
  Slots->SkdTimeSetting();
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "TMixorMsgHandler.AddMixorCmd"),
              ElementsAre("30,32,266," + minutes + ",-1,0", "50,52,266," + minutes + ",-1,0"));
}

TEST_F(SkdTimeSetting, WithoutTheAwaitedEventListNothingIsMarkedAndTheReasonIsLogged) {
  KrnCockedEvents.store(nullptr);
  Slots->SkdTimeSetting();
  EXPECT_THAT(CallsOf(TakeCallsAndEvents(), "xUpdateDeviceState"), IsEmpty());
  EXPECT_NE(NamedLogText("CustChecker").find("нарисованных к Mixor-OFFICE, т.к. CockEH = nil"), std::string::npos);
}

// A base-station server (50) with Contact ID communicators: 51 tests with partner 52.
class ContactIdPairs : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    parContactIDCommTestTime = 60;
    HwSwitches().DoLogContactId = true;
    Add(5, 0, 152, 1);
    Add(50, 5, 164, 1);
    Communicator(51, 52, "111");
    Communicator(52, 0, "  89001234567  ");
  }
  void TearDown() override {
    HwSwitches().DoLogContactId = false;
    HWTesterTest::TearDown();
  }
  void Communicator(std::int32_t Id, std::int32_t Partner, const std::string& Phone) {
    TKrnObjNode& n = Add(Id, 50, 175, 1);
    n.ObjInfo.CICommSettings.TestCICommObjID = Partner;
    n.ObjInfo.CICommSettings.SetPhoneNumber(Phone);
    n.state_hw = 1;
  }
  TDateTime LastTest(std::int32_t Id) { return NodeOf(Id)->ObjInfo.CICommSettings.LastTestDateTime; }
};

TEST_F(ContactIdPairs, AnOpenPairIsHandedToTheAwaitedEventThread) {
  Slots->ContactIdPairTest();
  ASSERT_EQ(Cock.Added.size(), 1u);
  const TKrnEventHandlerRec& r = Cock.Added[0];
  EXPECT_EQ(+r.aeEventCode, 1056);
  EXPECT_EQ(+r.DevId, 52);
  EXPECT_EQ(+r.UT_id, 50);
  EXPECT_EQ(+r.OP_id, 51);
  EXPECT_EQ(r.GetaeEventName(), "000000000000000089001234567FFFFF");
  EXPECT_EQ(+NodeOf(51)->state_hw, 4);
  EXPECT_EQ(+NodeOf(52)->state_hw, 4);
  EXPECT_NEAR(Slots->fDTStartTestingCI, NowIs() + Minutes(60), Seconds(0.001));
}

TEST_F(ContactIdPairs, PairsLeftOnlyWithBusyCommunicatorsStartANewCycleAtOnce) {
  for (const char* busy : {"alarm", "hardware state 4"}) {
    NodeOf(51)->ObjInfo.CICommSettings.LastTestDateTime = NowIs() - 1;
    NodeOf(52)->ObjInfo.CICommSettings.LastTestDateTime = 0;
    if (std::string(busy) == "alarm") {
      NodeOf(52)->State = 7;
      NodeOf(52)->state_hw = 1;
    } else {
      NodeOf(52)->State = 0;
      NodeOf(52)->state_hw = 4;
    }
    Cock.Added.clear();
    Slots->ContactIdPairTest();
    EXPECT_EQ(LastTest(51), 0) << busy;
    EXPECT_THAT(Cock.Added, IsEmpty()) << busy;
    EXPECT_NE(NamedLogText("!CI").find("Обнулили всего 1 пар."), std::string::npos);
  }
}

TEST_F(ContactIdPairs, APartnerWithABlankPhoneIsLoggedButNeverTested) {
  NodeOf(52)->ObjInfo.CICommSettings.SetPhoneNumber("   ");
  Slots->ContactIdPairTest();
  EXPECT_THAT(Cock.Added, IsEmpty());
  EXPECT_EQ(+NodeOf(51)->state_hw, 1);
  EXPECT_EQ(+NodeOf(52)->state_hw, 1);
  EXPECT_NE(NamedLogText("!CI").find("HW_TESTER :  Дочерний: \"Узел 52\":"), std::string::npos);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
