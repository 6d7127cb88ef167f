// Operator authorisation on real links, the handlers' modules on an embedded database made
// from the creation script.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/text/code_page.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbops/operator_profiles.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/stored_passwords.h"
#include "kernel/requests/operator_auth_requests.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/types/guid_text.h"

namespace qardoa::krn {
namespace {

using testing::HexOf;
using testing::Int32Hex;

constexpr const char* kSecret = "Pw#Secret7734";
constexpr const char* kProfile = "<OPERATOR ID=\"5\"><PROGRAM ID=\"4\" RUN=\"1\"><RANGES/></PROGRAM></OPERATOR>";

class OperatorAuthTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    TFbConnectParams params;
    params.Database = fPath;
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    fAtt = TFbAttachment::Open(params);
    Exec("insert into XO (ID_XO, NAME) values (5, 'oper')");
    Exec("insert into USERS_PROFILES (ID_XO, NAME, PASSWD, PASSWD_DATE, PROFILE, SETTINGS) values (5, 'oper', ?, "
         "current_timestamp, ?, ?)",
         {EncodeUserPass(kSecret), kProfile, ""});
    Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY) values (1, 5, 4660)");
    TakePendingCalls();
    ClearPendingAnswers();
    parAuthUseUSBReader.store(0);
  }
  std::int64_t Count(const std::string& Sql) {
    TFbTransaction tra = fAtt.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? -1 : rows.Field(0).AsInt64();
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    fAtt.Close();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
  }
  void Exec(const std::string& Sql, const std::vector<TFbValue>& Values = {}) {
    TFbTransaction tra = fAtt.StartTransaction();
    TFbStatement st = tra.Prepare(Sql);
    for (std::size_t i = 0; i < Values.size(); ++i) st.SetParam(i, Values[i]);
    st.Execute();
    tra.Commit();
  }
  void Param(std::int32_t Id, const std::string& Value) {
    Exec("update or insert into PR_PARAMS (ID, PARVALUE) values (?, ?) matching (ID)", {Id, Value});
  }
  // A workstation registered with a GUID, its handler connected.
  void Workstation(const TGuidBytes& Guid = {7, 7, 7}) {
    Open(4, lcsAppRegistered);
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
    Record()->Guid = Guid;
  }
  static std::string LoginBody(const std::string& User, const std::string& Pass, std::int32_t Kind = 0,
                               std::uint64_t Key = 0, const std::string& NewPass = "") {
    TAutorizationInfo info;
    info.ProgId = 4;
    info.SetUserName(User);
    info.SetUserPass(Pass);
    const std::int32_t n = static_cast<std::int32_t>(NewPass.size());
    return HexOf(&info, sizeof info) + Int32Hex(Kind) + HexOf(&Key, 8) + Int32Hex(n) + HexOf(NewPass.data(), NewPass.size());
  }
  // The next XML text without its declaration.
  std::string Xml() {
    const std::string text = DecodeBytes(NextXml(), CodePage::Cp1251);
    const std::size_t end = text.rfind("?>", 60);
    return end == std::string::npos ? text : text.substr(end + 2);
  }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
  TFbAttachment fAtt;
};

TEST_F(OperatorAuthTest, LoginSendsTheProfileAndLogsTheOperatorIn) {
  Param(639, "0");
  Workstation();
  Request(23, LoginBody("oper", kSecret));
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].Code, 35);
  EXPECT_EQ(got.back().Code, 36);
  for (const auto& a : got) EXPECT_NE(a.Code, 49);
  EXPECT_EQ(Record()->LoadConnState(), lcsUserRegistered);
  EXPECT_EQ(Record()->LoadOp_Id(), 5);
  EXPECT_EQ(Record()->GetoperatorName(), "oper");
  EXPECT_EQ(fHandler->US_op_id, 5);
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("<CODE>200</CODE>"), std::string::npos) << queued[0].Text;
  // A good login leaves the computer no failed attempts.
  EXPECT_EQ(Count("select count(*) from BAN_INFO where CNT > 0"), 0);
  EXPECT_TRUE(LogHas("app", "Регистрация пользователя \"oper\" в приложении"));
}

TEST_F(OperatorAuthTest, SettingsGoAsPacket49AndKeyLoginQueues215) {
  Param(524, "2");
  Exec("update USERS_PROFILES set SETTINGS = '<S/>'");
  parAuthUseUSBReader.store(2);
  Workstation();
  Request(23, LoginBody("", "", 1, 4660));
  const std::vector<testing::TArrival> got = Arrivals();
  std::vector<std::int32_t> codes;
  for (const auto& a : got) codes.push_back(a.Code);
  EXPECT_EQ(codes, (std::vector<std::int32_t>{35, 36, 49, 36}));
  const auto queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].Text.find("<CODE>215</CODE>"), std::string::npos);
}

TEST_F(OperatorAuthTest, ExpiredPasswordRefusalAsksForANewOne) {
  Param(638, "30");
  Exec("update USERS_PROFILES set PASSWD_DATE = dateadd(-40 day to current_timestamp)");
  Workstation();
  Request(23, LoginBody("oper", kSecret));
  EXPECT_EQ(Xml(),
            "<Autorization><Result>NotGood</Result><UserId>-1</UserId>"
            "<TypeAuth>Password</TypeAuth><PswdType>0</PswdType><TypeFail>changepwd</TypeFail>"
            "<FailTitle>Срок действия пароля истёк</FailTitle><FailReason>Срок действия вашего пароля истёк. "
            "Обновите пароль, чтобы войти в систему.</FailReason><FailInfo>Срок действия пароля истёк</FailInfo>"
            "</Autorization>");
  EXPECT_EQ(Record()->LoadConnState(), lcsAppRegistered);
  EXPECT_EQ(fHandler->US_op_id, -1);
}

TEST_F(OperatorAuthTest, SecondWrongPasswordIsBanned) {
  Param(589, "2");
  Param(590, "21");
  Workstation();
  Request(23, LoginBody("oper", "wrong1"));
  EXPECT_NE(Xml().find("<FailInfo>"), std::string::npos);
  Request(23, LoginBody("oper", "wrong2"));
  const std::string banned = Xml();
  EXPECT_NE(banned.find("<BanMsg>Превышено количество попыток входа. Повторное подключение возможно через 21 минуту."
                        "</BanMsg>"),
            std::string::npos)
      << banned;
  EXPECT_EQ(banned.find("<FailInfo>"), std::string::npos);
  Request(23, LoginBody("oper", kSecret));
  const std::string again = Xml();
  EXPECT_NE(again.find("<BanMsg>"), std::string::npos) << again;
  EXPECT_EQ(Record()->LoadConnState(), lcsAppRegistered);
  // The ban raised a ban alarm of type 1 for this computer and program.
  EXPECT_GE(Count("select count(*) from BAN_ALARM_INFO where TYPE_ALARM = 1 and TYPE_PROG = " +
                  std::to_string(Record()->appType) + " and GUID_COMP = '" + GuidToString({7, 7, 7}) + "'"),
            1);
  // Another computer is not banned.
  Record()->Guid = TGuidBytes{8};
  Request(23, LoginBody("oper", kSecret));
  EXPECT_EQ(Record()->LoadConnState(), lcsUserRegistered);
  // No line of any log holds a password.
  for (const char* title : {"app", "err"})
    for (const char* secret : {kSecret, "wrong1", "wrong2"})
      EXPECT_EQ(LogText(title).find(secret), std::string::npos) << title << " " << secret;
}

TEST_F(OperatorAuthTest, LoginIgnoredUnlessTheWorkstationJustRegistered) {
  Workstation();
  Record()->StoreConnState(lcsUserRegistered);
  Request(23, LoginBody("oper", kSecret));
  for (const auto& a : Arrivals()) ADD_FAILURE() << a.Code << " " << a.Hex;
  // A cut body is refused.
  Record()->StoreConnState(lcsAppRegistered);
  Request(23, LoginBody("oper", kSecret).substr(0, 200));
  // A new password longer than what follows it.
  Request(23, LoginBody("oper", kSecret).substr(0, 2 * 146) + "FF000000" + "4142");
  EXPECT_TRUE(Arrivals().empty());
  EXPECT_EQ(Record()->LoadConnState(), lcsAppRegistered);
}

TEST_F(OperatorAuthTest, PasswordsAndOperatorQueries) {
  Param(524, "1");
  Workstation();
  Record()->StoreConnState(lcsUserRegistered);
  Request(56, Int32Hex(3));
  EXPECT_TRUE(Arrivals().empty());
  SetOneDayPass("Ab");
  Request(56, Int32Hex(3));
  auto got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 56);
  EXPECT_EQ(got[0].Length, 14);
  EXPECT_EQ(got[0].Hex.substr(12, 8), "03000000");
  EXPECT_EQ(got[0].Hex.substr(36, 4), "4162");
  Request(57, Int32Hex(44));
  got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 57);
  EXPECT_EQ(got[0].Length, 4);
  EXPECT_EQ(got[0].Hex, "3900040000002C000000");
  Request(57, Int32Hex(0));
  EXPECT_TRUE(Arrivals().empty());
  const std::uint64_t key = 4660;
  Request(54, HexOf(&key, 8));
  EXPECT_EQ(Xml(), "<InfoByOperator><LoginOperator>oper</LoginOperator>"
                   "<GetOperatorNameByKey>true</GetOperatorNameByKey></InfoByOperator>");
  Request(55);
  EXPECT_EQ(Xml(), "<USERLIST><RU><ID>5</ID><LOGIN>oper</LOGIN></RU>"
                   "</USERLIST>");
}

TEST_F(OperatorAuthTest, OperatorChangeKeepsTheState) {
  Workstation();
  Record()->StoreConnState(lcsUserRegistered);
  Request(40, LoginBody("oper", kSecret).substr(0, 2 * 138));
  const auto got = Arrivals();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].Code, 40);
  EXPECT_EQ(Record()->LoadOp_Id(), 5);
  EXPECT_EQ(Record()->LoadConnState(), lcsUserRegistered);
  while (!NextXml(std::chrono::milliseconds(300)).empty()) {
  }
  Request(40, LoginBody("oper", "bad").substr(0, 2 * 138));
  EXPECT_EQ(Xml(), "<Autorization><Result>NotGood</Result><UserId>-1</UserId><TypeAuth>Password</TypeAuth>"
                   "</Autorization>");
}

}  // namespace
}  // namespace qardoa::krn
