#include "kernel/feeds/label_lists_and_plans.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/feeds/app_action_templates.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

std::vector<std::string> XmlTexts(const std::vector<TPushed>& Pushed) {
  std::vector<std::string> out;
  for (const TPushed& p : Pushed) {
    EXPECT_TRUE(p.Xml);
    EXPECT_EQ(p.Link, 5u);
    out.push_back(p.EndXML);
  }
  return out;
}

class LabelLists : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    dm = Module("labelthr");
  }
  void TearDown() override {
    dm.reset();
    FeedsTest::TearDown();
  }

  // Count objects of the type and sub-type with long labels, in one block.
  void ManyObjects(std::int32_t FirstId, std::int32_t Count, std::int32_t Type, std::int32_t Subtype) {
    ExecSql("execute block as declare i integer = 0; begin while (i < " + std::to_string(Count) +
            ") do begin insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (" +
            std::to_string(FirstId) + " + :i, 0, " + std::to_string(Subtype) +
            ", 'Метка номер ' || lpad(:i, 6, '0') || ' с длинным текстом для проверки', " + std::to_string(Type) +
            ", :i); i = i + 1; end end");
  }

  std::unique_ptr<TDM_44> dm;
};

TEST_F(LabelLists, LongSubtypeListComesInBlocksEachWithTheFullHeader) {
  ManyObjects(1000, 1500, 201, 3);
  ManyObjects(5000, 5, 201, 4);
  ASSERT_TRUE(xSendObjLabelsByNCNTypeSubtype(*dm, 5, 201, 3, nullptr, false));
  const std::vector<std::string> xml = XmlTexts(fSender.Take());
  ASSERT_GE(xml.size(), 3u);
  const std::string header = "<ObjLabel><NCNTYPE>201</NCNTYPE><NCNSUBTYPE>3</NCNSUBTYPE>";
  std::size_t entries = 0;
  for (std::size_t i = 0; i + 1 < xml.size(); ++i) {
    EXPECT_THAT(xml[i], StartsWith(header)) << i;
    EXPECT_TRUE(xml[i].ends_with("</Labels></ObjLabel>")) << i;
    if (i + 2 < xml.size()) {
      // A cut block passed the limit with its last entry and no earlier.
      const std::size_t chars = Utf8CharCount(xml[i]) - std::string("</ObjLabel>").size();
      EXPECT_GT(chars, kLabelBlockLimit) << i;
    }
    for (std::size_t at = xml[i].find("<Labels>"); at != std::string::npos; at = xml[i].find("<Labels>", at + 1))
      ++entries;
  }
  EXPECT_EQ(xml.back(), "<EndOfSendLabelObj/>");
  EXPECT_EQ(entries, 1500u);
}

TEST_F(LabelLists, EmptyTypeGivesHeaderCloseAndMarker) {
  ASSERT_TRUE(xSendObjLabelsByNCNType(*dm, 5, 299, nullptr, false));
  EXPECT_THAT(XmlTexts(fSender.Take()),
              ElementsAre("<ObjLabel><NCNTYPE>299</NCNTYPE><NCNSUBTYPE>-1</NCNSUBTYPE></ObjLabel>",
                          "<EndOfSendLabelObj/>"));
}

TEST_F(LabelLists, WholeTypeEscapesAnglesAndSubtypeZeroListsAll) {
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (900011, 0, 7, 'a<b', 298, 1)");
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (900012, 0, 8, 'c>d', 298, 2)");
  ASSERT_TRUE(xSendObjLabelsByNCNTypeSubtype(*dm, 5, 298, 0, nullptr, false));
  EXPECT_THAT(XmlTexts(fSender.Take()),
              ElementsAre("<ObjLabel><NCNTYPE>298</NCNTYPE><NCNSUBTYPE>0</NCNSUBTYPE>"
                          "<Labels><Label>a&#060;b</Label><id>900011</id></Labels>"
                          "<Labels><Label>c&#062;d</Label><id>900012</id></Labels></ObjLabel>",
                          "<EndOfSendLabelObj/>"));
}

TEST_F(LabelLists, MemoryModeOnlyFillsTheStreamUncut) {
  ManyObjects(1000, 1500, 203, 1);
  std::string tms = "head";
  ASSERT_TRUE(xSendObjLabelsByNCNType(*dm, 5, 203, &tms, true));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ASSERT_THAT(tms, StartsWith("head<ObjLabel><NCNTYPE>203</NCNTYPE><NCNSUBTYPE>-1</NCNSUBTYPE><Labels>"));
  EXPECT_TRUE(tms.ends_with("</Labels></ObjLabel>"));
  EXPECT_EQ(tms.find("<ObjLabel>", 5), std::string::npos);
  // The process's code page: one byte per Cyrillic letter.
  EXPECT_EQ(tms.find("Метка"), std::string::npos);
}

TEST_F(LabelLists, LabelsTableListGivesNumberAndActiveFlag) {
  ExecSql("insert into LABELS (ID, NCNTYPE, NCN, ISACTIVE, LABEL) values (31, 280, 4, 1, 'Экипаж <2>')");
  ExecSql("insert into LABELS (ID, NCNTYPE, NCN, ISACTIVE, LABEL) values (32, 281, 5, 0, 'Другой')");
  ASSERT_TRUE(xSendLabelLabelsByNCNType(*dm, 5, 280, nullptr));
  EXPECT_THAT(XmlTexts(fSender.Take()),
              ElementsAre("<ObjLabel><NCNTYPE>280</NCNTYPE><Labels><Label>Экипаж &#060;2&#062;</Label><NCN>4</NCN>"
                          "<isactive>1</isactive><id>31</id></Labels></ObjLabel>",
                          "<EndOfSendLabelObj/>"));
}

TEST_F(LabelLists, OtherFieldCaptionsAndAClosedConnection) {
  ExecSql("insert into OTHERS (NUM, NAME) values (11, 'Этаж')");
  ExecSql("insert into OTHERS (NUM, NAME) values (13, 'Код <домофона>')");
  ExecSql("insert into OTHERS (NUM, NAME) values (16, 'Лишнее')");
  xSendOtherFieldsNames(*dm, 5, nullptr, false);
  EXPECT_THAT(XmlTexts(fSender.Take()),
              ElementsAre("<otherslabels><fnOther1>Этаж</fnOther1><fnOther3>Код <домофона></fnOther3>"
                          "</otherslabels>"));
  dm->DoDisconnectFromCurrentDB("Test");
  xSendOtherFieldsNames(*dm, 5, nullptr, false);
  EXPECT_THAT(XmlTexts(fSender.Take()), ElementsAre("<otherslabels></otherslabels>"));
  std::string tms;
  xSendOtherFieldsNames(*dm, 5, &tms, true);
  EXPECT_EQ(tms, "<otherslabels></otherslabels>");
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

TEST_F(LabelLists, CachedObjectsListWithoutTheDatabase) {
  InitKrnCache(16);
  for (std::int32_t id : {900021, 900022}) {
    TKrnConfigTreeNodeRec2 node{};
    node.id = id;
    node.objType = 297;
    node.LA = id - 900000;
    node.isActive = static_cast<std::int16_t>(id == 900021 ? 1 : 0);
    node.SetLABEL_(id == 900021 ? "x>y" : "z");
    ASSERT_TRUE(kc.load()->AddObject(node, "test"));
  }
  ASSERT_TRUE(xSendLabelLabelsByNCNType2(*dm, 5, 297, nullptr, false));
  EXPECT_THAT(XmlTexts(fSender.Take()),
              ElementsAre("<ObjLabel><NCNTYPE>297</NCNTYPE>"
                          "<Labels><Label>x&#062;y</Label><NCN>21</NCN><isactive>1</isactive><id>900021</id></Labels>"
                          "<Labels><Label>z</Label><NCN>22</NCN><isactive>0</isactive><id>900022</id></Labels>"
                          "</ObjLabel>",
                          "<EndOfSendLabelObj/>"));
  DoneKrnCache();
}

TEST_F(LabelLists, ActionTemplateIsStoredUnderTheApplicationObject) {
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (900144, 0, 0, 'АРМ', 144, 77)");
  EXPECT_EQ(updateAppActionsXMLTemplate(*dm, "<A>1</A>", 77), "<A>1</A>");
  EXPECT_EQ(updateAppActionsXMLTemplate(*dm, "<A>2 'кавычки'</A>", 77), "<A>2 'кавычки'</A>");
  EXPECT_EQ(Count("select count(*) from OBJECTS_PROPERTIES where ID = 900144"), 1);
  TFbAttachment att = Open();
  TFbTransaction tra = att.StartTransaction();
  TFbResultSet rows = tra.Open("select DATA from OBJECTS_PROPERTIES where ID = 900144");
  EXPECT_EQ(rows.Field(0).AsString(), "<A>2 'кавычки'</A>");
  rows.Close();
  tra.Commit();
  // Without the application's object nothing is stored.
  EXPECT_EQ(updateAppActionsXMLTemplate(*dm, "<B/>", 78), "<B/>");
  EXPECT_EQ(Count("select count(*) from OBJECTS_PROPERTIES where ID = -1"), 0);
}

class Plans : public LabelLists {
 protected:
  void Plan(std::int32_t Id, const std::string& Name, const std::string& ImageHex, std::int32_t Parent = 0,
            const std::string& Tag = "t") {
    ExecSql("insert into PLANS (ID_PLAN, PLANNAME, PLAN2D, ID_PARENTPLAN, TAG) values (" + std::to_string(Id) + ", '" +
            Name + "', " + (ImageHex.empty() ? std::string("null") : "x'" + ImageHex + "'") + ", " +
            std::to_string(Parent) + ", '" + Tag + "')");
  }
  void Card(std::int32_t Id) {
    ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, CUSTNAME) values (" + std::to_string(Id) + ", " +
            std::to_string(100 + Id) + ", 'К')");
  }
};

TEST_F(Plans, ImagesThenMapThenBindingsOfExistingCards) {
  Plan(2, "Бета ", "89504E47");
  Plan(1, "Альфа", "FFD8FFE0AA", 2, "этаж");
  Plan(3, "Гамма", "");
  Card(40);
  ExecSql("insert into PLANCUSTS (ID_CUST, ID_PLAN) values (40, 1)");
  ExecSql("insert into PLANCUSTS (ID_CUST, ID_PLAN) values (41, 2)");
  ASSERT_TRUE(xSendAllPlans(*dm, 5, true));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 4u);
  EXPECT_EQ(pushed[0].Via, "ms");
  EXPECT_EQ(pushed[0].Code, 595);
  EXPECT_EQ(pushed[0].Bytes, std::string("\xFF\xD8\xFF\xE0\xAA", 5));
  EXPECT_EQ(pushed[0].EndXML, "<PLANEND><PLANNAME>1_Альфа</PLANNAME></PLANEND>");
  EXPECT_EQ(pushed[1].Bytes, "\x89PNG");
  EXPECT_EQ(pushed[1].EndXML, "<PLANEND><PLANNAME>2_Бета</PLANNAME></PLANEND>");
  EXPECT_EQ(pushed[2].EndXML,
            "<PLANMAP><Plan><id>1</id><parid>2</parid><name>Альфа</name><tag>этаж</tag></Plan>"
            "<Plan><id>2</id><parid>0</parid><name>Бета </name><tag>t</tag></Plan>"
            "<Plan><id>3</id><parid>0</parid><name>Гамма</name><tag>t</tag></Plan></PLANMAP>");
  EXPECT_EQ(pushed[3].EndXML, "<PLANCUSTS><PlanCust><id_cust>40</id_cust><id_plan>1</id_plan></PlanCust></PLANCUSTS>");
}

TEST_F(Plans, ImagesGoThroughTheSenderWhenItRuns) {
  Plan(1, "Альфа", "0102");
  ASSERT_TRUE(xSendAllPlans(*dm, 5, false));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[0].Via, "");
  EXPECT_EQ(pushed[0].Code, 595);
  EXPECT_EQ(pushed[0].EndXML, "<PLANEND><PLANNAME>1_Альфа</PLANNAME></PLANEND>");
  EXPECT_EQ(pushed[1].EndXML, "<PLANMAP><Plan><id>1</id><parid>0</parid><name>Альфа</name><tag>t</tag></Plan></PLANMAP>");
  EXPECT_EQ(pushed[2].EndXML, "<PLANCUSTS></PLANCUSTS>");
}

}  // namespace
}  // namespace qardoa::krn::testing
