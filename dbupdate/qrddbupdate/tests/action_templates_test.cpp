// Action templates and scenarios: the text routines on their own, the carried templates,
// and the loading into a real embedded database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "dbupdate/qrddbupdate/action_templates.h"
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/embedded_scripts.h"
#include "dbupdate/qrddbupdate/group_extraction.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/scrambler.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/qrddbupdate/xml_routines.h"
#include "dbupdate/tests/schema_database.h"
#include "framework/kernelsvc/user_pass.h"
#include "framework/testing/test_paths.h"
#include "framework/text/code_page.h"

namespace qardoa::dbup {
namespace {

constexpr const char* kDecl = "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?>";

std::string TemplatesFile() {
  std::ifstream In(qardoa::test::SourcePath("dbupdate/templates/templates.xml"), std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

bool LoggedLine(const std::string& Line) {
  const std::vector<std::string> Lines = test::NoticeTexts(4);
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

class TemplateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
};

TEST_F(TemplateTextTest, GroupElementsAndTitlesAreRemoved) {
  const struct {
    const char* Name;
    const char* In;
    const char* Out;
  } Cases[] = {
      {"groups and titles", "<T><GROUP TITLE=\"Тревоги\"><A TITLE=\"Принять\">0</A></GROUP><B TITLE=\"x\">1</B></T>",
       "<T><A>0</A><B>1</B></T>"},
      {"an unclosed group tag stops the group removal", "<T><GROUP TITLE=\"a\"><A>0</A></GROUP><GROUP TITLE=\"b",
       "<T><A>0</A><GROUP TITLE=\"b"},
      {"an unclosed title stops the title removal", "<T><A TITLE=\"x\">0</A><B TITLE=\"y>1</B></T>",
       "<T><A>0</A><B TITLE=\"y>1</B></T>"},
      {"nothing to remove", "<T><A>0</A></T>", "<T><A>0</A></T>"},
  };
  for (const auto& C : Cases) {
    std::string Xml = C.In;
    removeGroupNodesAndTitles(Xml);
    EXPECT_EQ(Xml, C.Out) << C.Name;
  }
}

TEST_F(TemplateTextTest, OnlyWholeZeroTextsAreSwitchedOn) {
  std::string Xml = "<A TITLE=\"0\">0</A><B>10</B><C>0</C><D>01</D><E V=\">0\">0</E>";
  SwitchActionsOn(Xml);
  EXPECT_EQ(Xml, "<A TITLE=\"0\">1</A><B>10</B><C>1</C><D>01</D><E V=\">0\">1</E>");
}

TEST_F(TemplateTextTest, GroupsAreExtractedOnlyDirectlyBelowTheRoot) {
  const struct {
    const char* Name;
    const char* Xml;
    std::string Result;
  } Cases[] = {
      {"below the root", "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><R VERSION=\"1.0\"><P/><GROUPS>"
                         "<GROUP TITLE=\"Операторы\">x</GROUP></GROUPS></R>",
       std::string(kDecl) + "<GROUPS><GROUP TITLE=\"Операторы\">x</GROUP></GROUPS>"},
      {"deeper", "<?xml version=\"1.0\"?><R><P><GROUPS><GROUP TITLE=\"a\"/></GROUPS></P></R>", ""},
      {"none", "<?xml version=\"1.0\"?><R/>", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExtractGroupsXMLfromFile(C.Xml), C.Result) << C.Name;
  EXPECT_FALSE(test::AnyNoticeContains("[EXCEPTION]"));

  EXPECT_EQ(ExtractGroupsXMLfromFile("<?xml version=\"1.0\"?><R><GROUPS></R>"), "");
  EXPECT_TRUE(test::AnyNoticeContains("[EXCEPTION] TCommonData.ExtractGroupsXMLfromFile: "));
}

TEST_F(TemplateTextTest, TheCarriedTemplatesAreTheTemplatesFileScrambled) {
  const std::string File = TemplatesFile();
  ASSERT_FALSE(File.empty());
  const std::string Stored = ReadScriptResource("templates");
  EXPECT_NE(Stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0u);
  EXPECT_EQ(UnscrambleText(Stored), File);
  EXPECT_EQ(LoadTemplatesFromResource(), DecodeBytes(File, CodePage::Cp1251));
}

TEST_F(TemplateTextTest, EveryProgramTemplateHasTheRootTheProfileCutExpects) {
  const std::string Templates = LoadTemplatesFromResource();
  for (const std::int32_t Code : {1, 2, 3, 4, 8, 12, 20, 14, 99, 13, 16, 24, 25, 15, 18, 26}) {
    const std::string Xml = ExtractActionsXMLfromFileByProgramID(Templates, Code);
    ASSERT_GT(Xml.size(), 87u) << Code;
    const std::string Root = Xml.substr(66, 10);
    ASSERT_EQ(Root.front(), '<') << Code;
    ASSERT_EQ(Root.back(), '>') << Code;
    EXPECT_TRUE(std::all_of(Root.begin() + 1, Root.end() - 1, [](char C) { return C >= 'A' && C <= 'Z'; })) << Code;
    EXPECT_EQ(Xml.substr(Xml.size() - 11), "</" + Root.substr(1)) << Code;
  }
}

TEST_F(TemplateTextTest, TheFullRightsProfileSwitchesEveryActionOnAndParses) {
  const std::string Profile = FullRightsProfile(LoadTemplatesFromResource());
  EXPECT_EQ(Profile.rfind(std::string(kDecl) + "<OPERATOR ID=\"1\"><PROGRAM ID=\"1\" RUN=\"1\">", 0), 0u);
  EXPECT_EQ(Profile.find(">0<"), std::string::npos);
  EXPECT_EQ(Profile.find("<GROUP"), std::string::npos);
  EXPECT_EQ(Profile.find("TITLE"), std::string::npos);
  EXPECT_NE(Profile.find("<PROGRAM ID=\"1\" RUN=\"1\"><RUN_SETTINGS>1</RUN_SETTINGS>"), std::string::npos);

  XmlDocPtr Doc = NewXMLDocument();
  ASSERT_NO_THROW(XmlLoadText(*Doc, RemoveWin1251EncodingDecl(Profile)));
  std::vector<std::string> Programs;
  for (pugi::xml_node P = Doc->document_element().first_child(); P; P = P.next_sibling()) {
    EXPECT_STREQ(P.name(), "PROGRAM");
    EXPECT_STREQ(P.attribute("RUN").value(), "1");
    EXPECT_TRUE(P.first_child()) << P.attribute("ID").value();
    Programs.push_back(P.attribute("ID").value());
  }
  EXPECT_EQ(Programs, (std::vector<std::string>{"1", "2", "3", "4", "8", "12", "20", "14", "99", "13", "16", "24",
                                                "25", "15", "18", "26"}));
}

TEST_F(TemplateTextTest, TheCarriedUpdatesAreRecordedInTheCreationScript) {
  const std::string Script = LoadScriptText("ms_3_8_3");
  std::set<std::int32_t> Recorded;
  constexpr std::string_view Head = "INSERT INTO VERSION_INFO (VERNUMBER, UPDATETIME, COMMENTS, VMAJOR, VMINOR, VRELEASE) VALUES (";
  for (std::size_t At = Script.find(Head); At != std::string::npos; At = Script.find(Head, At + 1))
    Recorded.insert(std::stoi(Script.substr(At + Head.size(), 8)));
  ASSERT_EQ(Recorded.size(), 1102u);

  std::int32_t Carried = 0;
  for (std::int32_t Id = kFirstUpdateId; Id <= LastUpdateId(); ++Id) {
    if (!ScriptResourceExists(UpdateScriptName(Id))) continue;
    ++Carried;
    EXPECT_TRUE(Recorded.count(Id)) << Id;
  }
  EXPECT_GT(Carried, 0);
  EXPECT_EQ(LastUpdateId(), 1203);
  EXPECT_EQ(*Recorded.rbegin(), 1203);
  TDM1 DM;
  DM.CreateUpdatesList();
  DM.FillUpdatesList();
  DM.SortUpdatesList();
  EXPECT_EQ(DM.getNumberUpdateByVersion("3.8.3"), 1203);
  EXPECT_EQ(DM.getNumberUpdateByVersion("3.7.0"), 918);
}

// The folder of this test program, where the library looks for the default scenario.
std::string OwnFolder() {
  char Buffer[PATH_MAX] = {};
  const ssize_t N = ::readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  const std::string Path(Buffer, N > 0 ? static_cast<std::size_t>(N) : 0);
  return Path.substr(0, Path.rfind('/') + 1);
}

class LoadTemplatesTest : public TemplateTextTest {
 protected:
  void SetUp() override {
    TemplateTextTest::SetUp();
    // The scenario is stored in the locale's code page.
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    test::Attachment A(Db.path());
    MaxObjectId = std::stoi(A.Scalar("select max(ID) from OBJECTS").value_or("0"));
    MaxPersonId = std::stoi(A.Scalar("select coalesce(max(ID_XO), 0) from XO").value_or("0"));
    A.Execute("delete from SCRIPTS");
    A.Commit();
  }
  void TearDown() override {
    ::unsetenv(kAdminPasswordSetting);
    TemplateTextTest::TearDown();
  }
  TConnectionArgs Args() const { return {"", Db.path().string(), "", "", "SYSDBA", "pw"}; }
  std::vector<test::Row> Query(const std::string& Sql) {
    test::Attachment A(Db.path());
    return A.Query(Sql);
  }
  static std::string Text(const std::optional<std::string>& Value) {
    return DecodeBytes(Value.value_or("<null>"), CodePage::Cp1251);
  }

  test::ScratchDatabase Db;
  TDM1 DM;
  int MaxObjectId = 0;
  int MaxPersonId = 0;
};

TEST_F(LoadTemplatesTest, GroupsAdministratorAndProgramTemplates) {
  ::setenv(kAdminPasswordSetting, "Adm1n-pass", 1);
  ASSERT_TRUE(DM.TryToLoadActionTemplates(Args(), "", false));
  EXPECT_TRUE(LoggedLine("-> Сценарии загружены."));
  EXPECT_TRUE(LoggedLine("-> Загрузка шаблонов действий завершена успешно."));
  EXPECT_FALSE(test::AnyNoticeContains("Adm1n-pass")) << "the password is never logged";
  EXPECT_FALSE(DM.Connected()) << "a connection it opened is closed again";

  const std::string Templates = LoadTemplatesFromResource();
  const std::string Profile = FullRightsProfile(Templates);
  const std::string Ids = " and ID > " + std::to_string(MaxObjectId);
  const std::vector<test::Row> Groups =
      Query("select ID, NCN, LABEL from OBJECTS where NCNTYPE = 147" + Ids + " order by ID");
  ASSERT_EQ(Groups.size(), 3u);
  const char* Labels[] = {"Администраторы", "Старшие операторы", "Операторы"};
  for (std::size_t I = 0; I < Groups.size(); ++I) {
    EXPECT_EQ(Groups[I][1], std::to_string(I + 1));
    EXPECT_EQ(Text(Groups[I][2]), Labels[I]);
  }
  const auto GroupData = [this](const std::optional<std::string>& Id) {
    return DM.GetStringValueTemplateFunc("select DATA from OBJECTS_PROPERTIES where ID = " + Id.value_or("0"));
  };
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Args(), Error));
  EXPECT_EQ(GroupData(Groups[0][0]), Profile);
  EXPECT_EQ(GroupData(Groups[1][0]), Profile);
  // A group with a profile of its own keeps it, actions left as they are.
  EXPECT_NE(GroupData(Groups[2][0]).find("<OPERATOR ID=\"1\"><PROGRAM ID=\"1\" RUN=\"1\"><RUN_SETTINGS>0</RUN_SETTINGS>"),
            std::string::npos);
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select o.DATA from OBJECTS_PROPERTIES o join OBJECTS b on b.ID = o.ID "
                                          "where b.NCNTYPE = 144 and b.NCN = 8"),
            ExtractActionsXMLfromFileByProgramID(Templates, 8));

  // One administrator, made by the first group without a profile of its own.
  const std::vector<test::Row> Admin = Query(
      "select x.ID_XO, x.NAME, x.SURNAME, x.PATRONYMIC, x.GROUPID, (select NCN from OBJECTS where ID = x.JOB), "
      "(select NCNTYPE from OBJECTS where ID = x.DEPARTMENT), u.NAME, u.PASSWD from XO x join USERS_PROFILES u on "
      "u.ID_XO = x.ID_XO where x.ID_XO > " + std::to_string(MaxPersonId));
  ASSERT_EQ(Admin.size(), 1u);
  EXPECT_EQ(Text(Admin[0][1]), "Администратор");
  EXPECT_EQ(Text(Admin[0][2]), "Администратор");
  EXPECT_EQ(Text(Admin[0][3]), "Администратор");
  EXPECT_EQ(Admin[0][4], Groups[0][0]);
  EXPECT_EQ(Admin[0][5], "5");
  EXPECT_EQ(Admin[0][6], "201");
  EXPECT_EQ(Admin[0][7], "1");
  EXPECT_EQ(DecodeUserPass(Text(Admin[0][8])), "Adm1n-pass");
  EXPECT_NE(Text(Admin[0][8]), "Adm1n-pass");
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select PROFILE from USERS_PROFILES where ID_XO = " + *Admin[0][0]), Profile);
}

TEST_F(LoadTemplatesTest, ACyrillicPasswordIsStoredInAFormTheColumnTakes) {
  ::setenv(kAdminPasswordSetting, "Пароль-Ёж", 1);
  for (int I = 0; I < 20; ++I) {
    const std::string Stored = AdministratorStoredPassword();
    EXPECT_EQ(DecodeUserPass(Stored), "Пароль-Ёж");
    EXPECT_EQ(DecodeBytes(EncodeText(Stored, CodePage::Cp1251), CodePage::Cp1251), Stored);
  }
}

TEST_F(LoadTemplatesTest, WithoutThePasswordSettingTheAdministratorHasAnEmptyOne) {
  ASSERT_TRUE(DM.TryToLoadActionTemplates(Args(), "", false));
  EXPECT_TRUE(LoggedLine("[ERROR] Начальный пароль администратора не задан (QARDOA_ADMIN_INITIAL_PASSWORD): пароль пуст."));
  const std::vector<test::Row> Rows =
      Query("select PASSWD from USERS_PROFILES where ID_XO > " + std::to_string(MaxPersonId));
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0][0], std::optional<std::string>(""));
}

TEST_F(LoadTemplatesTest, TheDefaultScenarioIsAddedThenUpdated) {
  const std::string File = OwnFolder() + "scripts\\contact_id_ver_5.0.txt";
  const std::string Content = "# Сценарий по умолчанию\nalarm()\n";
  std::ofstream(File, std::ios::binary) << Content;
  const std::string Name = "\"Сценарий Contact_Id по умолчанию\"";
  ASSERT_TRUE(DM.TryToLoadActionTemplates(Args(), "", false));
  EXPECT_TRUE(LoggedLine("   Добавляем сценарий " + Name + " из файла: " + File));
  const std::vector<test::Row> Rows = Query("select ID_SCRIPT, TYPE_SCRIPT, PYDIALECT, COMMENT from SCRIPTS");
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0][1], "2");
  EXPECT_EQ(Rows[0][2], "3");
  std::string Error;
  ASSERT_TRUE(DM.ConnectDB(Args(), Error));
  EXPECT_EQ(DM.GetStringValueTemplateFunc("select SCRIPT from SCRIPTS"), EncodeText(Content, CodePage::Cp1251))
      << "stored in the locale's code page";
  DM.DisconnectDB();

  test::ClearNotices();
  ASSERT_TRUE(DM.TryToLoadActionTemplates(Args(), "", false));
  std::remove(File.c_str());
  EXPECT_TRUE(LoggedLine("   Обновляем сценарий " + Name + " (id=" + *Rows[0][0] + ") из файла: " + File));
  EXPECT_EQ(Query("select count(*) from SCRIPTS")[0][0], "1");
}

TEST_F(LoadTemplatesTest, MalformedTemplatesFailWithTheirLines) {
  const std::string Stored = DecodeBytes(ScrambleText("<?xml version=\"1.0\"?><R VERSION=\"1.0\"><P>"), CodePage::Cp1251);
  EXPECT_FALSE(DM.TryToLoadActionTemplates(Args(), Stored, false));
  EXPECT_TRUE(LoggedLine("-> Данные из DAT НЕ ЗАГРУЖЕНЫ."));
  EXPECT_TRUE(LoggedLine("[EXCEPTION] TCommonData.TryToLoadActionTemplates: ошибка загрузки данных из DAT файла"));
  EXPECT_TRUE(LoggedLine("-> Загрузка шаблонов действий завершена с ошибками."));
  EXPECT_FALSE(DM.TryToLoadActionTemplates({"", "/nowhere/x.fdb", "", "", "SYSDBA", "pw"}, "", false));
  EXPECT_TRUE(LoggedLine("-> Загрузка шаблонов действий завершена с ошибками."));
}

}  // namespace
}  // namespace qardoa::dbup
