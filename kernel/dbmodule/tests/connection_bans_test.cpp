// The data module's guards around the login-ban routines: an all-zero GUID asks nothing,
// failed logins ban a computer after the limit, a client link becomes a ban alarm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/types/guid_text.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn::connection_bans_test {
namespace {

using ::testing::StartsWith;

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
  std::string Text(const std::string& Sql) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() || rows.Field(0).IsNull() ? std::string() : rows.Field(0).AsString();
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

TEST_F(ConnectionBans, FailedLoginsBanTheComputerAfterTheLimit) {
  const std::int32_t savedLimit = maxCntBadAuth;
  const std::int32_t savedMinutes = timeBanForBadAuth;
  maxCntBadAuth = 2;
  timeBanForBadAuth = 21;
  std::string message;
  EXPECT_EQ(fDm->xActionAfterAuth(kGuid, 4, false, message), 1);
  EXPECT_EQ(message, "");
  EXPECT_EQ(fDm->xBanConnect(kGuid, 4), "");
  EXPECT_EQ(fDm->xActionAfterAuth(kGuid, 4, false, message), 2);
  EXPECT_EQ(message, "Превышено количество попыток входа.\nПовторное подключение возможно через 21 минуту.");
  EXPECT_THAT(fDm->xBanConnect(kGuid, 4), StartsWith("Превышено количество попыток входа."));
  // A good login lifts the ban.
  EXPECT_EQ(fDm->xActionAfterAuth(kGuid, 4, true, message), 0);
  EXPECT_EQ(fDm->xBanConnect(kGuid, 4), "");
  maxCntBadAuth = savedLimit;
  timeBanForBadAuth = savedMinutes;
}

TEST_F(ConnectionBans, LinkBecomesTheBanAlarmRowAndEvent) {
  const std::int32_t savedLimit = maxCntBadAuth;
  maxCntBadAuth = 3;
  TLinkInfo li;
  li.Guid = kGuid;
  li.appType = 8;
  li.ip = 10 | (1 << 8) | (2 << 16) | (200LL << 24);
  li.SetHostName("kassa-2");
  li.SetVersion("3.8.3");
  EXPECT_TRUE(fDm->xCreateAlarmBan(1, li, "oper", "пароль неверный"));
  maxCntBadAuth = savedLimit;
  EXPECT_EQ(Text("select GUID_COMP from BAN_ALARM_INFO"), "{12345678-9ABC-DEF0-0102-030405060708}");
  EXPECT_EQ(Text("select IP from BAN_ALARM_INFO"), "10.1.2.200");
  EXPECT_EQ(Text("select COMP_NAME from BAN_ALARM_INFO"), "kassa-2");
  EXPECT_EQ(Text("select MAC from BAN_ALARM_INFO"), "");
  EXPECT_EQ(Text("select INFO from BAN_ALARM_INFO"), "пароль неверный");
  EXPECT_EQ(Count("select TYPE_PROG from BAN_ALARM_INFO"), 8);
  EXPECT_EQ(Count("select CODE from EVENTS"), 257);
  EXPECT_EQ(Count("select EV_CLASS from EVENTS"), 1064960);
}

}  // namespace
}  // namespace qardoa::krn::connection_bans_test
