#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/db_server_host.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::DataModuleTest;

class ObjectSmallWrites : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module();
    Exec("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (40, 0, 3, 'old', 157, 1, 1)");
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  std::string Text(const std::string& Sql) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() || rows.Field(0).IsNull() ? std::string("<none>") : rows.Field(0).AsString();
  }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(ObjectSmallWrites, PropertyDocumentsAreStoredAsTheyStand) {
  std::string xml = "left over";
  const auto statements = SqlStatementCount.load();
  EXPECT_FALSE(fDm->GetDevPropsByObjId(0, xml));
  EXPECT_EQ(xml, "");
  EXPECT_EQ(SqlStatementCount.load(), statements);
  EXPECT_FALSE(fDm->GetDevPropsByObjId(40, xml));

  const std::string doc = "<NAME>O'Brien's \"shop\"</NAME><PHONE>+7 900</PHONE>";
  EXPECT_TRUE(fDm->SetDevPropsByObjId(40, doc));
  EXPECT_TRUE(fDm->GetDevPropsByObjId(40, xml));
  EXPECT_EQ(xml, doc);
  EXPECT_EQ(fDm->xGetGSMPhoneNumFromXml(40), "+7 900");
  EXPECT_EQ(fDm->xGetGSMPhoneNumFromXml(41), "");
  EXPECT_FALSE(fDm->SetDevPropsByObjId(40, ""));
  EXPECT_FALSE(fDm->SetDevPropsByObjId(0, doc));
}

TEST_F(ObjectSmallWrites, ObjectColumnsTakeBoundValuesFromTheFixedList) {
  EXPECT_TRUE(fDm->UpdObjectExByObjId(40, {{"LABEL", "a'b"}, {"number", 7}}, ""));
  EXPECT_EQ(Text("select LABEL from OBJECTS where ID = 40"), "a'b");
  EXPECT_EQ(Count("select NUMBER from OBJECTS where ID = 40"), 7);
  EXPECT_EQ(Count("select count(*) from OBJECTS_PROPERTIES"), 0);

  EXPECT_TRUE(fDm->UpdObjectExByObjId(40, {{"ISACTIVE", 0}}, "<A>1</A>"));
  EXPECT_EQ(Count("select ISACTIVE from OBJECTS where ID = 40"), 0);
  EXPECT_EQ(Text("select DATA from OBJECTS_PROPERTIES where ID = 40"), "<A>1</A>");

  for (const char* column : {"LABEL = 'x', NUMBER", "ID", "DATA", ""}) {
    EXPECT_FALSE(fDm->UpdObjectExByObjId(40, {{column, 1}}, "<B/>")) << column;
    EXPECT_FALSE(fDm->UpdObjectByObjId(40, {{column, 1}})) << column;
  }
  EXPECT_FALSE(fDm->UpdObjectExByObjId(0, {{"LABEL", "z"}}, ""));
  EXPECT_FALSE(fDm->UpdObjectExByObjId(40, {}, "<B/>"));
  EXPECT_EQ(Text("select DATA from OBJECTS_PROPERTIES where ID = 40"), "<A>1</A>");

  EXPECT_TRUE(fDm->UpdObjectByObjId(40, {{"Cust_Id", 12}, {"ZONE_ID", 3}}));
  EXPECT_EQ(Count("select CUST_ID from OBJECTS where ID = 40"), 12);
  EXPECT_EQ(Count("select ZONE_ID from OBJECTS where ID = 40"), 3);
  EXPECT_EQ(Text("select LABEL from OBJECTS where ID = 40"), "a'b");
}

TEST_F(ObjectSmallWrites, RomFieldsAreAddedThenChanged) {
  std::int32_t act = 0;
  EXPECT_TRUE(fDm->SetObjROMByObjIdInDB(40, {450, "12.5'", "2026-12-17 10:00:00", 180}, act));
  EXPECT_EQ(act, 1);
  EXPECT_TRUE(fDm->SetObjROMByObjIdInDB(40, {450, "13", "", 0}, act));
  EXPECT_EQ(act, 2);
  EXPECT_EQ(Text("select DATA from OBJECTS_ROM where ID_OBJECT = 40 and ID_FIELD = 450"), "13");
  EXPECT_FALSE(fDm->SetObjROMByObjIdInDB(0, {450, "1", "", 0}, act));
  EXPECT_EQ(Count("select count(*) from OBJECTS_ROM"), 1);
}

TEST_F(ObjectSmallWrites, NotificationPhonesKeepTheTextAndItsDigits) {
  Exec("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM) values (12, 345, -1)");
  EXPECT_EQ(fDm->UpdNotyPhone(-1, 1, "1", 1, 0, 7, 0, ""), -1);
  EXPECT_EQ(fDm->UpdNotyPhone(12, -1, "1", 1, 0, 7, 0, ""), -1);
  EXPECT_EQ(fDm->UpdNotyPhone(12, 1, "", 1, 0, 7, 0, ""), -1);
  EXPECT_EQ(Count("select count(*) from USERACTIONSLOG"), 0);

  const std::int32_t id = fDm->UpdNotyPhone(12, 1, "+7 (912) 345-67-89", 1, 0, 7, 0, "");
  ASSERT_GT(id, 0);
  EXPECT_EQ(Text("select PHONE from PHONES where ID_PHONE = " + std::to_string(id)), "+7 (912) 345-67-89");
  EXPECT_EQ(Text("select PHONE_DIGIT from PHONES where ID_PHONE = " + std::to_string(id)), "79123456789");
  EXPECT_EQ(Count("select OWNER_TYPE * 100 + PHONE_TYPE from PHONES"), 110);

  EXPECT_TRUE(fDm->ChangeNotyPhone("8 800", std::to_string(id)));
  EXPECT_EQ(Text("select PHONE_DIGIT from PHONES"), "8800");
  EXPECT_FALSE(fDm->ChangeNotyPhone("8 801", "x"));
  EXPECT_EQ(Text("select PHONE from PHONES"), "8 800");
}

TEST_F(ObjectSmallWrites, GsmTerminalsAndBasesFollowTheirLinks) {
  EXPECT_THAT(fDm->xGetGsmTermsForGSMBase(40), IsEmpty());
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (1, 40, -1, 2, 1)");
  EXPECT_THAT(fDm->xGetGsmTermsForGSMBase(40), IsEmpty());
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (2, 50, 1, 2, 1)");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (3, 51, 1, 2, 1)");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (4, 52, 1, 5, 1)");
  EXPECT_THAT(fDm->xGetGsmTermsForGSMBase(40), ElementsAre(50, 51));
  EXPECT_THAT(fDm->xGetGSMBasesForGSMTerm(51), ElementsAre(40));
  EXPECT_THAT(fDm->xGetGSMBasesForGSMTerm(52), IsEmpty());
}

TEST_F(ObjectSmallWrites, AKeyKeepsOnlyItsLastPass) {
  fDm->xInsertKeyPass(9, 1, 2);
  fDm->xInsertKeyPass(9, 3, 4);
  fDm->xInsertKeyPass(8, 1, 2);
  EXPECT_EQ(Count("select count(*) from KEYS_PASSES"), 2);
  EXPECT_EQ(Count("select ID_READER from KEYS_PASSES where ID_KEY = 9"), 4);
}

TEST_F(ObjectSmallWrites, AnEquipmentLabelNeedsACachedObject) {
  std::string extra = "x";
  EXPECT_EQ(fDm->xGetOpLabelFromOpsTypes(40, extra, "", "", "T"), "");
  EXPECT_EQ(extra, "");
}

}  // namespace
}  // namespace qardoa::krn
