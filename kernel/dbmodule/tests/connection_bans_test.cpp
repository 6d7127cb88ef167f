// The data module's guards around the login-ban routines: an all-zero GUID asks nothing,
// a client link becomes the values of a ban alarm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/types/guid_text.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn::connection_bans_test {
namespace {

using ::testing::ElementsAre;

const TGuidBytes kGuid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};

class ConnectionBans : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("client1");
    TakePendingCalls();
    ClearPendingAnswers();
  }
  void TearDown() override {
    TakePendingCalls();
    ClearPendingAnswers();
    DataModuleTest::TearDown();
  }
  std::vector<TPendingCall> BanCalls() {
    std::vector<TPendingCall> calls;
    for (TPendingCall& call : TakePendingCalls())
      if (call.Name == "IsBanConnect" || call.Name == "ActionAfterAuth" || call.Name == "CreateAlarmBan")
        calls.push_back(std::move(call));
    return calls;
  }
  std::unique_ptr<TDM_44> fDm;
};

TEST_F(ConnectionBans, EmptyGuidAsksNothing) {
  SetPendingAnswer("IsBanConnect", 0, "banned");
  SetPendingAnswer("ActionAfterAuth", 3, "banned");
  const TGuidBytes empty{};
  EXPECT_EQ(fDm->xBanConnect(empty, 4), "");
  std::string message = "old";
  EXPECT_EQ(fDm->xActionAfterAuth(empty, 4, false, message), 0);
  EXPECT_EQ(message, "");
  TLinkInfo li;
  li.appType = 4;
  EXPECT_FALSE(fDm->xCreateAlarmBan(1, li, "oper", "x"));
  EXPECT_FALSE(fDm->xCreateAlarmBan(1, 4, "", "10.0.0.1", "pc", "1.0", "oper", "x"));
  EXPECT_TRUE(BanCalls().empty());
}

TEST_F(ConnectionBans, GuidAndProgramReachTheRoutines) {
  SetPendingAnswer("IsBanConnect", 0, "Превышено количество попыток входа.");
  EXPECT_EQ(fDm->xBanConnect(kGuid, 4), "Превышено количество попыток входа.");
  SetPendingAnswer("ActionAfterAuth", 3, "ban");
  std::string message;
  EXPECT_EQ(fDm->xActionAfterAuth(kGuid, 4, false, message), 3);
  EXPECT_EQ(message, "ban");
  fDm->xActionAfterAuth(kGuid, 4, true, message);
  const auto calls = BanCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Name, "IsBanConnect");
  EXPECT_EQ(calls[0].Text, "{12345678-9ABC-DEF0-0102-030405060708}");
  EXPECT_THAT(calls[1].Args, ElementsAre(4, 0));
  EXPECT_THAT(calls[2].Args, ElementsAre(4, 1));
}

TEST_F(ConnectionBans, LinkBecomesTheBanAlarmValues) {
  TLinkInfo li;
  li.Guid = kGuid;
  li.appType = 8;
  li.ip = 10 | (1 << 8) | (2 << 16) | (200LL << 24);
  li.SetHostName("kassa-2");
  li.SetVersion("3.8.3");
  EXPECT_TRUE(fDm->xCreateAlarmBan(1, li, "oper", "пароль неверный"));
  SetPendingAnswer("CreateAlarmBan", 0);
  EXPECT_FALSE(fDm->xCreateAlarmBan(2, 12, "{G}", "10.0.0.9", "pc", "1.0", "", ""));
  const auto calls = BanCalls();
  ASSERT_EQ(calls.size(), 2u);
  // The MAC is empty and no key holder is named.
  EXPECT_THAT(calls[0].Args, ElementsAre(8, 1, -1));
  EXPECT_EQ(calls[0].Text, "{12345678-9ABC-DEF0-0102-030405060708}|10.1.2.200|kassa-2||oper|3.8.3|пароль неверный");
  EXPECT_THAT(calls[1].Args, ElementsAre(12, 2, -1));
  EXPECT_EQ(calls[1].Text, "{G}|10.0.0.9|pc|||1.0|");
}

}  // namespace
}  // namespace qardoa::krn::connection_bans_test
