// The login check and password policy on an embedded database made from the creation
// script: settings, bans, lifetime, complexity, history and the program right.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/stored_passwords.h"
#include "kernel/requests/krn_login_checker.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {
namespace {

using testing::DataModuleTest;

constexpr const char* kProfile4 = "<PROFILE><PROGRAM ID=\"4\" RUN=\" 1 \"/><PROGRAM ID=\"24\" RUN=\"0\"/></PROFILE>";
// Meets every rule of the console password, 15 characters.
constexpr const char* kGoodNew = "Kx7#mQ2$vR9!pLw";
constexpr std::uint64_t kKey = 0x1234567890ABull;

struct TPushed {
  std::int32_t ObjCode, ActCode;
  std::string Text;
};

// An applier that is never started: it records what is pushed.
class TRecordingApplier : public TKrnUpdateHandler {
 public:
  TRecordingApplier()
      : TKrnUpdateHandler(UnconnectedModule(), nullptr,
                          [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                                  const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); }) {}
  static const TDM_44& UnconnectedModule() {
    static const TDM_44 module("", "", "", "TRecordingApplier");
    return module;
  }
  bool PushMSG(std::int32_t ObjCode, std::int32_t ActCode, const std::string& Text, std::uint64_t,
               std::int32_t) override {
    std::lock_guard lock(fLock);
    Pushed.push_back({ObjCode, ActCode, Text});
    return true;
  }
  std::mutex fLock;
  std::vector<TPushed> Pushed;
};

class LoginCheckerTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fAtt = Open();
    KrnUpdateHandler.store(&fApplier);
  }
  void TearDown() override {
    KrnUpdateHandler.store(nullptr);
    fAtt.Close();
    DataModuleTest::TearDown();
  }

  void Exec(const std::string& Sql, const std::vector<TFbValue>& Values = {}) {
    TFbTransaction tra = fAtt.StartTransaction();
    TFbStatement st = tra.Prepare(Sql);
    for (std::size_t i = 0; i < Values.size(); ++i) st.SetParam(i, Values[i]);
    st.Execute();
    tra.Commit();
  }
  std::string Text(const std::string& Sql) {
    TFbTransaction tra = fAtt.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? "<none>" : rows.Field(0).AsString();
  }
  void Param(std::int32_t Id, const std::string& Value) {
    Exec("update or insert into PR_PARAMS (ID, PARVALUE) values (?, ?) matching (ID)", {Id, Value});
  }
  // A user with a password set Days ago and a key.
  void User(std::int32_t Id, const std::string& Name, const std::string& Password, std::int32_t Days,
            const std::string& Profile = kProfile4) {
    Exec("insert into XO (ID_XO, NAME) values (?, ?)", {Id, Name});
    Exec("insert into USERS_PROFILES (ID_XO, NAME, PASSWD, PASSWD_DATE, PROFILE) values "
         "(?, ?, ?, dateadd(? day to current_timestamp), ?)",
         {Id, Name, EncodeUserPass(Password), -Days, Profile});
    Exec("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY) values (?, ?, ?)",
         {Id, Id, static_cast<std::int64_t>(kKey) + Id});
  }
  bool Login(const std::string& Name, const std::string& Pass, const std::string& NewPass, const TGuidBytes& Guid,
             std::uint64_t Key = 0) {
    return TKrnLoginChecker::CheckUserLogin(Name, Pass, NewPass, fAtt, Guid, 4, fXo, fText, Key, fInfo);
  }

  TFbAttachment fAtt;
  TRecordingApplier fApplier;
  TGuidBytes fGuid{1, 2, 3};
  std::int32_t fXo = 0;
  std::string fText;
  TLoginResultInfo fInfo;
};

TEST(LoginTexts, HashIsLookup3HashLittle) {
  EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hashlittle("Four score and seven years ago", 30, 0), 0x17770551u);
  EXPECT_EQ(hashlittle("Four score and seven years ago", 30, 1), 0xcd628161u);
  // Over UTF-16LE, sign-extended: the same text as wide bytes.
  const char wide[] = {'a', 0, 'b', 0};
  EXPECT_EQ(PasswordHistoryHash("ab"), static_cast<std::int32_t>(hashlittle(wide, 4, 0)));
}

TEST(LoginTexts, BanTextEndings) {
  const struct {
    std::int32_t Minutes;
    const char* Ending;
  } rows[] = {{1, "у"}, {3, "ы"}, {5, ""}, {11, ""}, {12, ""}, {21, "у"}, {121, "у"}, {104, "ы"}};
  for (const auto& row : rows)
    EXPECT_EQ(MakeBanText(1, row.Minutes), std::string("Превышено количество попыток входа. Повторное подключение "
                                                       "возможно через ") +
                                               std::to_string(row.Minutes) + " минут" + row.Ending + ".")
        << row.Minutes;
  EXPECT_EQ(MakeBanText(0, 5), "");
  EXPECT_EQ(MakeBanText(1, 0), "Превышено количество попыток входа.");
  EXPECT_EQ(MakeBanText(1, -3), MakeBanText(1, 1));
}

TEST(LoginTexts, ProgramRunRight) {
  EXPECT_EQ(GetProgramRunRight(kProfile4, 4), " 1 ");
  EXPECT_EQ(GetProgramRunRight(kProfile4, 24), "0");
  EXPECT_EQ(GetProgramRunRight(kProfile4, 25), "");
  EXPECT_EQ(GetProgramRunRight("<program name=\"x\" id = \"100\" run=\"1\">", 100), "1");
  EXPECT_EQ(GetProgramRunRight("<PROGRAM ID=\"4\">", 4), "");
}

TEST(LoginTexts, FailDetailsAndPrompts) {
  TLoginResultInfo info;
  info.LoginFailDetails = kLoginFailExpired | kLoginFailNotComplex | kLoginFailNoRights;
  EXPECT_EQ(LoginFailDetailsToText(info), "Срок действия пароля истёк; Недостаточно прав для входа");
  std::string title, text;
  EXPECT_TRUE(GetPasswordPrompt(info, title, text));
  EXPECT_EQ(title, sUserPassExpiredTitle);
  info.LoginFailDetails = kLoginFailNotComplex;
  EXPECT_TRUE(GetPasswordPrompt(info, title, text));
  EXPECT_EQ(text, sUserPassNotComplexText);
  info.LoginFailDetails = kLoginFailWrongLogin;
  EXPECT_FALSE(GetPasswordPrompt(info, title, text));
  EXPECT_TRUE(title.empty() && text.empty());
  EXPECT_FALSE(IsLoginBanned(info));
}

TEST_F(LoginCheckerTest, SecondWrongPasswordBansTheLoginOnThatComputer) {
  Param(589, "2");
  Param(590, "21");
  User(5, "oper", "secret", 0);
  EXPECT_FALSE(Login("oper", "bad", "", fGuid));
  EXPECT_EQ(fInfo.LoginCurTry, 1);
  EXPECT_EQ(fText, sUnknownLoginPassword);
  EXPECT_FALSE(Login("oper", "bad2", "", fGuid));
  const std::string ban = "Превышено количество попыток входа. Повторное подключение возможно через 21 минуту.";
  EXPECT_EQ(fText, ban);
  EXPECT_TRUE(IsLoginBanned(fInfo));
  EXPECT_EQ(fInfo.LoginTotalTries, 2);
  // Within the ban even the right password is refused alike with the minutes left (the
  // procedure rounds up), and not counted.
  EXPECT_FALSE(Login("oper", "secret", "", fGuid));
  EXPECT_TRUE(IsLoginBanned(fInfo));
  EXPECT_GE(fInfo.LoginBanDuration, 20);
  EXPECT_LE(fInfo.LoginBanDuration, 22);
  EXPECT_EQ(fText, MakeBanText(1, fInfo.LoginBanDuration));
  EXPECT_EQ(Text("select CNT from BAN_INFO"), "2");
  // Another computer is not banned; its success leaves the other ban in place.
  EXPECT_TRUE(Login("oper", "secret", "", TGuidBytes{9}));
  EXPECT_EQ(fXo, 5);
  std::string text;
  TLoginResultInfo info;
  EXPECT_TRUE(TKrnLoginChecker::CheckUserLoginEnabled("oper", fGuid, 4, fAtt, text, info));
  Exec("insert into BAN_INFO (GUID_COMP, TYPE_PROG, CNT, DT_BAN) values (?, 4, 2, dateadd(3 minute to "
       "current_timestamp))",
       {GuidToString(fGuid)});
  EXPECT_FALSE(TKrnLoginChecker::CheckUserLoginEnabled("oper", fGuid, 4, fAtt, text, info));
  EXPECT_TRUE(text == MakeBanText(1, 3) || text == MakeBanText(1, 4)) << text;
  EXPECT_EQ(MakeBanText(1, 3), "Превышено количество попыток входа. Повторное подключение возможно через 3 минуты.");
}

TEST_F(LoginCheckerTest, NoAttemptLimitNeverBans) {
  Param(589, "0");
  Param(590, "21");
  User(5, "oper", "secret", 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Login("oper", "bad", "", fGuid));
    EXPECT_FALSE(IsLoginBanned(fInfo));
  }
  EXPECT_TRUE(Login("oper", "secret", "", fGuid));
}

TEST_F(LoginCheckerTest, ExpiredPasswordByNameCountsAsSuccessByKeyAsFailure) {
  Param(589, "3");
  Param(590, "10");
  Param(638, "30");
  Param(524, "2");
  User(5, "oper", "secret", 40);
  EXPECT_FALSE(Login("oper", "secret", "", fGuid));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailExpired);
  EXPECT_EQ(fText, "Срок действия пароля истёк");
  EXPECT_EQ(fInfo.PswTotalDays, 30);
  EXPECT_EQ(Text("select count(*) from BAN_INFO"), "0");
  EXPECT_FALSE(Login("", "", "", fGuid, kKey + 5));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailExpired);
  EXPECT_EQ(Text("select CNT from BAN_INFO"), "1");
}

TEST_F(LoginCheckerTest, ExpiredPasswordChangedDuringTheLogin) {
  Param(638, "30");
  Param(639, "1");
  User(5, "oper", "Secret#Word42x", 40);
  EXPECT_TRUE(Login("oper", "Secret#Word42x", kGoodNew, fGuid));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailPassChanged);
  EXPECT_EQ(fInfo.PswChangeDetails, pcrSuccess);
  EXPECT_EQ(fText, "Новый пароль успешно установлен");
  EXPECT_EQ(Text("select PASSWD_PREV1 from USERS_PROFILES where ID_XO=5"),
            std::to_string(PasswordHistoryHash(kGoodNew)));
  EXPECT_EQ(Text("select PASSWD_CHECK from USERS_PROFILES where ID_XO=5"), "1000");
  EXPECT_EQ(HexStrToRawStr(Text("select PASSWD from USERS_PROFILES where ID_XO=5")), kGoodNew);
  ASSERT_EQ(fApplier.Pushed.size(), 1u);
  EXPECT_EQ(fApplier.Pushed[0].ObjCode, 15);
  EXPECT_EQ(fApplier.Pushed[0].ActCode, 8);
  EXPECT_EQ(fApplier.Pushed[0].Text, "<ID>5</ID>");
  // The new password is in force at once, with a fresh lifetime; the next change moves the
  // history on.
  EXPECT_TRUE(Login("oper", kGoodNew, "", fGuid));
  TKrnLoginChecker checker(fAtt);
  EXPECT_EQ(checker.ChangePassword(5, "Zq8%nW3&tY6*hJe", true), pcrSuccess);
  EXPECT_EQ(Text("select PASSWD_PREV2 from USERS_PROFILES where ID_XO=5"),
            std::to_string(PasswordHistoryHash(kGoodNew)));
  EXPECT_EQ(checker.ChangePassword(5, kGoodNew, true), pcrWas);
}

TEST_F(LoginCheckerTest, NewPasswordTooLongOrUsedBefore) {
  Param(638, "30");
  Param(639, "1");
  User(5, "oper", "Secret#Word42x", 40);
  EXPECT_FALSE(Login("oper", "Secret#Word42x", std::string(kGoodNew) + "z", fGuid));
  EXPECT_EQ(fText, "Длина нового пароля не должна превышать 15 символов");
  EXPECT_EQ(Text("select coalesce(PASSWD_PREV1, '<none>') from USERS_PROFILES where ID_XO=5"), "<none>");
  Exec("update USERS_PROFILES set PASSWD_PREV3 = ?", {std::to_string(PasswordHistoryHash(kGoodNew))});
  EXPECT_FALSE(Login("oper", "Secret#Word42x", kGoodNew, fGuid));
  EXPECT_EQ(fInfo.PswChangeDetails, pcrWas);
  EXPECT_EQ(fText, sPassChangeWas);
  EXPECT_TRUE(fApplier.Pushed.empty());
}

TEST_F(LoginCheckerTest, KeyLoginAllowedOnlyWithSetting2) {
  Param(524, "1");
  User(5, "oper", "secret", 0);
  EXPECT_FALSE(Login("", "", "", fGuid, kKey + 5));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailKeyDisabled);
  EXPECT_EQ(fText, "Авторизация с использованием ключа доступа запрещена.");
  std::string name;
  EXPECT_TRUE(TKrnLoginChecker::xGetOperatorNameByKey(fAtt, kKey + 5, name));
  EXPECT_EQ(name, "oper");
  EXPECT_FALSE(TKrnLoginChecker::xGetOperatorNameByKey(fAtt, kKey + 6, name));
  EXPECT_EQ(name, sWrongUserPIN);
  Param(524, "2");
  EXPECT_TRUE(Login("", "", "", fGuid, kKey + 5));
  EXPECT_EQ(fXo, 5);
  EXPECT_FALSE(Login("", "", "", fGuid, kKey + 7));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailWrongKey);
  EXPECT_EQ(fText, sUnknownLoginKey);
}

TEST_F(LoginCheckerTest, ProfileWithoutTheProgramGivesNoRights) {
  Param(589, "3");
  User(5, "oper", "secret", 0, "<PROFILE><PROGRAM ID=\"24\" RUN=\"1\"/></PROFILE>");
  EXPECT_FALSE(Login("oper", "secret", "", fGuid));
  EXPECT_EQ(fInfo.LoginFailDetails, kLoginFailNoRights);
  EXPECT_EQ(fText, "Недостаточно прав для входа");
  // The right password still counts as success.
  EXPECT_EQ(Text("select count(*) from BAN_INFO"), "0");
}

TEST_F(LoginCheckerTest, WithoutComplexitySettingLoginSkipsTheRulesAChangeChecksThem) {
  Param(589, "3");
  User(5, "oper", "weak", 0);
  EXPECT_TRUE(Login("oper", "weak", "", fGuid));
  TKrnLoginChecker checker(fAtt);
  EXPECT_TRUE(checker.IsNeedComplexPwd());
  EXPECT_EQ(checker.ChangePassword(5, "weak2", true), pcrWrong);
  EXPECT_EQ(checker.ChangePassword(5, "Secret#Word42y", true), pcrSuccess);
  EXPECT_EQ(checker.ChangePassword(5, "Secret#Word42z", true), pcrSimilar);
}

TEST_F(LoginCheckerTest, NoSettingsAtAllIsADatabaseError) {
  User(5, "oper", "secret", 0);
  EXPECT_FALSE(Login("oper", "secret", "", fGuid));
  EXPECT_EQ(fText, sDBQueryError);
  EXPECT_EQ(fInfo.LoginFailDetails, 0);
}

}  // namespace
}  // namespace qardoa::krn
