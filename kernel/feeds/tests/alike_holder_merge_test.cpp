#include "kernel/feeds/alike_holder_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/feeds/tests/card_caches_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AlikeNames, SurnamesDifferingByOneCharacter) {
  const struct {
    const char* A;
    const char* B;
    bool Alike;
  } cases[] = {{"KOZLOV", "KOSLOV", true},    {"KOZLOV", "KOZLV", true},      {"KOZLV", "KOZLOV", true},
               {"IVANOV", "IVANOVA", true},   {"XIVANOV", "IVANOV", true},    {"KOZLOV", "KOZLOVSKY", false},
               {"IVANOV", "IVANOVAA", false}, {"ABC", "ACB", false},          {"", "A", false},
               {"", "", false},               {"ИВАНОВ", "ИВАНОВА", true},    {"ПЕТРОВ", "ПЕТРИВ", true},
               {"ИВАНОВ", "ИВНОВА", false},   {"KOZLOV", "KOZLOV", true}};
  for (const auto& c : cases) EXPECT_EQ(compSurn(c.A, c.B), c.Alike) << c.A << " / " << c.B;
}

TEST(AlikeNames, NamesAndPatronymics) {
  const struct {
    const char* Na;
    const char* Pa;
    const char* Nb;
    const char* Pb;
    bool Alike;
  } cases[] = {{"ANNA", "", "ANNA", "PETROVNA", true}, {"A", "S", "AS", "", true},
               {"I", "", "IVAN", "IVANOVICH", true},   {"I", "P", "IP", "S", true},
               {"ANNA", "PETROVNA", "OLGA", "IVANOVNA", false},
               {"IVAN", "PETROVICH", "IVAN", "PAVLOVICH", false},
               {"IVAN", "P", "IVAN", "PETROVICH", true}};
  for (const auto& c : cases)
    EXPECT_EQ(compareStr(c.Na, c.Pa, c.Nb, c.Pb), c.Alike) << c.Na << " " << c.Pa << " / " << c.Nb << " " << c.Pb;
}

class AlikeHolderMerge : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    fNow = 46000.5;
  }
  void Xo(std::int32_t Id, const std::string& Surname, const std::string& Name = "", const std::string& Patronymic = "") {
    ExecSql("insert into XO (ID_XO, SURNAME, NAME, PATRONYMIC) values (" + std::to_string(Id) + ", '" + Surname +
            "', '" + Name + "', '" + Patronymic + "')");
    Person(Id, Surname, Name, Patronymic);
  }
  void Key(std::int32_t Id, std::int32_t Xo, std::int64_t Code) {
    ExecSql("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, OWNER_TYPE) values (" + std::to_string(Id) + ", " +
            std::to_string(Xo) + ", " + std::to_string(Code) + ", 1)");
  }
  void Bound(std::int32_t Cust, std::int32_t Num, std::int32_t Xo) {
    ExecSql("update or insert into ANOTHERCUST (ID_CUST, CUSTNUM) values (" + std::to_string(Cust) + ", " +
            std::to_string(Num) + ") matching (ID_CUST)");
    ExecSql("insert into ANOTHERCUST_XO (ID_CUST, ID_XO, XO_NUMBER) values (" + std::to_string(Cust) + ", " +
            std::to_string(Xo) + ", 1)");
  }
  std::string Ids() {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open("select ID_XO from XO order by ID_XO");
    std::string out;
    for (; !rows.Eof(); rows.Next()) out += (out.empty() ? "" : ",") + rows.Field(0).AsString();
    return out;
  }
  // Each push as "via:code:acCode:end", XML texts as their text.
  std::vector<std::string> Pushes(std::vector<TPushed>& Raw) {
    Raw = fSender.Take();
    std::vector<std::string> out;
    for (const TPushed& p : Raw)
      out.push_back(p.Xml ? p.Via + ":" + std::to_string(p.AcCode) + ":" + p.EndXML
                          : p.Via + ":" + std::to_string(p.Code) + ":" + std::to_string(p.AcCode) + ":" + p.EndXML);
    return out;
  }
};

TEST_F(AlikeHolderMerge, ChosenMergeFoldsThePersonsAndTellsEveryone) {
  Xo(10, "Иванов", "Иван");
  Xo(11, "Иванов", "И");
  Xo(12, "Иваноф", "Иван");
  Key(100, 11, 4660);
  ParserChangeXO(*dm, "<XOS_DEL><XO_DEL>11</XO_DEL><XO_DEL>12</XO_DEL></XOS_DEL><MAINXO>10</MAINXO>", 5);
  EXPECT_EQ(Ids(), "10");
  EXPECT_EQ(Count("select count(*) from XO_KEYS where ID_XO = 10"), 1);
  std::vector<TPushed> raw;
  const std::vector<std::string> pushes = Pushes(raw);
  ASSERT_EQ(pushes.size(), 9u);
  EXPECT_EQ(pushes[0], "xmlac:20:<OperatorList><del><id>11</id><id>12</id></del><addupd><id>10</id></addupd></OperatorList>");
  EXPECT_EQ(pushes[1], "all:549:0:<GLOBALDELXO/>");
  const std::uint8_t ids[] = {11, 0, 0, 0, 12, 0, 0, 0};
  EXPECT_EQ(raw[1].Bytes, std::string(reinterpret_cast<const char*>(ids), sizeof ids));
  EXPECT_EQ(pushes[2], ":550:14:<GLOBALADDXO/>");
  const std::string add = DecodeBytes(raw[2].Bytes, KernelCodePage());
  EXPECT_TRUE(add.starts_with("<GLOBALADDXO>") && add.ends_with("</GLOBALADDXO>")) << add;
  EXPECT_THAT(add, HasSubstr("Иванов"));
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(raw[3 + i].Code, 1300);
    EXPECT_EQ(raw[3 + i].Bytes.size(), sizeof(TKrnPersonInfo));
  }
  EXPECT_EQ(std::vector<std::int32_t>({raw[3].AcCode, raw[4].AcCode, raw[5].AcCode, raw[6].AcCode, raw[7].AcCode}),
            std::vector<std::int32_t>({4, 24, 25, 29, 30}));
  EXPECT_EQ(pushes[8], "xml:0:<RESULTCHANGEXO><result>Замена произведена успешно</result></RESULTCHANGEXO>");
  EXPECT_EQ(raw[8].Link, 5u);
  EXPECT_EQ(kpersons.load()->Get_PersonByIdSafe(11), nullptr);
  EXPECT_EQ(kpersons.load()->Get_PersonByIdSafe(12), nullptr);
  EXPECT_NE(kpersons.load()->Get_PersonByIdSafe(10), nullptr);
}

TEST_F(AlikeHolderMerge, EmptyListStillAnswersAndAFailureCancelsTheWholeRequest) {
  Xo(10, "Иванов");
  Xo(11, "Петров");
  ParserChangeXO(*dm, "<XOS_DEL></XOS_DEL><mainXo>10</mainXo>", 5);
  std::vector<TPushed> raw;
  std::vector<std::string> pushes = Pushes(raw);
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.back(), "xml:0:<RESULTCHANGEXO><result>Замена произведена успешно</result></RESULTCHANGEXO>");
  EXPECT_EQ(pushes[0], "xmlac:20:<OperatorList><addupd><id>10</id></addupd></OperatorList>");

  ParserChangeXO(*dm, "<XOS_DEL><XO_DEL>11</XO_DEL><XO_DEL>99</XO_DEL></XOS_DEL><mainXo>10</mainXo>", 5);
  EXPECT_EQ(Ids(), "10,11");
  pushes = Pushes(raw);
  EXPECT_THAT(pushes, ElementsAre("xml:0:<RESULTCHANGEXO><result>key holder not found</result></RESULTCHANGEXO>"));
  EXPECT_THAT(ErrLogText(), HasSubstr("Ошибка в хранимой процедуре CHANGE_XO.id_xo_main = 10 id_xo_del =99"));
}

TEST_F(AlikeHolderMerge, MaintenanceRunMergesSharedKeysAndAlikeNamesPerBranch) {
  // A placeholder and a real person share a key: the real one stays.
  Xo(20, "НЕРАСПОЗНАННЫЙ 00001234");
  Xo(21, "Сидоров", "Олег", "Петрович");
  Key(200, 20, 0x1234);
  Key(201, 21, 0x1234);
  // Branch 100-109: two alike Kozlovs; branch 110-119: alike, but the merge is refused.
  Xo(30, "Козлов", "Иван", "Ильич");
  Xo(31, "Коэлов", "Иван", "Ильич");
  Xo(40, "Орлов", "Пётр", "Ильич");
  Xo(41, "Орлова", "Пётр", "Ильич");
  Bound(1, 101, 30);
  Bound(2, 105, 31);
  Bound(3, 111, 40);
  Bound(4, 112, 41);
  ExecSql("insert into PR_RANGES (ID, STARTNUMBER, WIDTH, CARDSPERBRANCH) values (1, 100, 20, 10)");
  ExecSql("insert into PR_RANGES (ID, STARTNUMBER, WIDTH, CARDSPERBRANCH) values (2, 500, 5, 10)");
  ExecSql("create exception E_REFUSED 'refused'");
  ExecSql("create trigger XO_KEEP for XO before delete as begin if (old.ID_XO in (40, 41)) then exception "
          "E_REFUSED; end");

  xMergingAllAlikeXo(*dm, 5);
  EXPECT_EQ(Ids(), "21,30,40,41");
  std::vector<TPushed> raw;
  const std::vector<std::string> pushes = Pushes(raw);
  ASSERT_GE(pushes.size(), 5u);
  EXPECT_EQ(pushes.front(), "xmlac:14:<STARTCHANGEXO></STARTCHANGEXO>");
  std::vector<std::string> progress;
  for (const std::string& p : pushes)
    if (p.find("PROGRESSMERGINGALLALIKEXO") != std::string::npos) progress.push_back(p);
  EXPECT_THAT(progress,
              ElementsAre("xml:0:<PROGRESSMERGINGALLALIKEXO><startnumber>100</startnumber><all>2</all><numb>0</numb>"
                          "</PROGRESSMERGINGALLALIKEXO>",
                          "xml:0:<PROGRESSMERGINGALLALIKEXO><startnumber>500</startnumber><all>2</all><numb>1</numb>"
                          "</PROGRESSMERGINGALLALIKEXO>"));
  // The caches and clients learn only the committed merges.
  std::string removed;
  for (const TPushed& p : raw)
    if (p.Code == 549) removed = p.Bytes;
  const std::uint8_t ids[] = {20, 0, 0, 0, 31, 0, 0, 0};
  EXPECT_EQ(removed, std::string(reinterpret_cast<const char*>(ids), sizeof ids));
  EXPECT_EQ(pushes[pushes.size() - 2], "xmlac:14:<FINISHCHANGEXO></FINISHCHANGEXO>");
  const std::string result = pushes.back();
  EXPECT_THAT(result, HasSubstr("<RESULTMERGINGALLALIKEXO><result>2</result><error>"));
  EXPECT_THAT(result, HasSubstr("ID_XO_Main = 40 ID_XO_DEL = 41\r\n</error><timework>"));
  EXPECT_EQ(kpersons.load()->Get_PersonByIdSafe(20), nullptr);
  EXPECT_NE(kpersons.load()->Get_PersonByIdSafe(41), nullptr);
}

}  // namespace
}  // namespace qardoa::krn::testing
