// The creation script builds a database that the kernel accepts at start-up and that holds the
// reference rows a fresh system needs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup::test {
namespace {

std::string ScriptBytes() {
  std::ifstream in(CreationScriptPath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SchemaCreation : public ::testing::Test {
 protected:
  ScratchDatabase database_;
  Attachment db_{database_.path()};
};

TEST(CreationScript, IsWindows1251TextWithCrLfLinesStartingWithDialectAndNames) {
  const std::string bytes = ScriptBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.rfind("SET SQL DIALECT 3;\r\nSET NAMES WIN1251;\r\n", 0), 0u);
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_GT(i, 0u);
      ASSERT_EQ(bytes[i - 1], '\r') << "bare line feed at byte " << i;
    }
    // 0x98 is the one byte value that Windows-1251 leaves undefined.
    ASSERT_NE(static_cast<unsigned char>(bytes[i]), 0x98u) << "byte " << i;
  }
  EXPECT_NE(bytes.find("COMMIT WORK;"), std::string::npos);
}

TEST_F(SchemaCreation, DatabaseIsAtUpdate1203OfVersion383) {
  EXPECT_EQ(db_.Scalar("SELECT MAX(VERNUMBER) FROM VERSION_INFO"), "1203");
  // The statement the kernel uses at start-up for a 3.8.3 build.
  EXPECT_EQ(db_.Scalar("select first 1 vernumber from version_info where (vmajor = 3 and vminor = 8 and "
                       "vrelease <= 3) or (vmajor = 3 and vminor < 8) or (vmajor < 3) order by vmajor "
                       "desc, vminor desc, vrelease desc, vernumber desc;"),
            "1203");
  EXPECT_EQ(db_.Scalar("select count(rdb$relation_name) from rdb$relation_fields where rdb$field_name = "
                       "'VMAJOR'"),
            "1");
  // Updates 100..1203 without the two ids that were never published.
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM VERSION_INFO"), "1102");
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM VERSION_INFO WHERE VERNUMBER IN (101, 102)"), "0");
  const auto newest = db_.Query("SELECT VMAJOR, VMINOR, VRELEASE FROM VERSION_INFO WHERE VERNUMBER = 1203");
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0], (Row{"3", "8", "3"}));
}

TEST_F(SchemaCreation, DatabaseUsesDialect3Win1251AndTheEnginesDefaultPageSize) {
  const auto rows = db_.Query("SELECT MON$SQL_DIALECT, MON$PAGE_SIZE FROM MON$DATABASE");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{"3", "8192"}));
  EXPECT_EQ(db_.Scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "WIN1251");
}

TEST_F(SchemaCreation, FreshDatabaseHasNoIdentityYet) {
  // The kernel makes the database GUID at its first start.
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM DB_INFO"), "0");
  db_.Execute("INSERT INTO DB_INFO (ID, GUID) VALUES ((SELECT GEN_ID(DB_INFO_ID, 1) FROM RDB$DATABASE), 'x')");
  EXPECT_EQ(db_.Scalar("SELECT FIRST 1 GUID FROM DB_INFO"), "x");
}

struct ReferenceObject {
  int ncnType;
  int ncn;
};

TEST_F(SchemaCreation, ReferenceObjectsExistOncePerKind) {
  const ReferenceObject objects[] = {
      {144, 11},                                          // the kernel's application object
      {220, 1}, {220, 2},                                 // "never" and "always" time zones
      {221, 2},                                           // the access zone "everywhere"
      {203, 1}, {203, 2}, {203, 3},                       // pass types
      {201, 1}, {202, 5},                                 // the administrator's department and job
      {144, 1}, {144, 4}, {144, 26},                      // workstation programs with action templates
  };
  for (const auto& object : objects) {
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM OBJECTS WHERE(NCNTYPE=" + std::to_string(object.ncnType) +
                         ")AND(NCN=" + std::to_string(object.ncn) + ")"),
              "1")
        << object.ncnType << "/" << object.ncn;
  }
  // New objects get ids above the reference rows.
  const int maxId = std::stoi(*db_.Scalar("SELECT MAX(ID) FROM OBJECTS"));
  const int next = std::stoi(*db_.Scalar("select obj_num from get_obj_num"));
  EXPECT_GT(next, maxId);
}

TEST_F(SchemaCreation, AlarmPotsAreStoredInWindows1251) {
  EXPECT_EQ(db_.Scalar("select count(*) from TABLE283"), "14");
  EXPECT_EQ(db_.Query("select GLASSTYPE, LABEL, FULLLABEL, GETALL from TABLE283 where ID = 12"),
            (std::vector<Row>{{"2048", Utf8ToCp1251("Реагирование"), Utf8ToCp1251("Реагирование"), "0"}}));
  EXPECT_EQ(db_.Scalar("select FULLLABEL from TABLE283 where ID = 14"),
            Utf8ToCp1251("Неисправности объектового оборудования"));
}

TEST_F(SchemaCreation, ParameterDefaultsAreStored) {
  const std::pair<int, const char*> defaults[] = {
      {26, "1"}, {53, "111"}, {93, "3"}, {104, "180"}, {142, "3"}, {240, "1"},
      {241, "15"}, {242, "5"}, {243, "20"}, {245, "2"}, {302, "15"}, {521, "0"}, {522, "0"},
  };
  for (const auto& [id, value] : defaults)
    EXPECT_EQ(db_.Scalar("select PARVALUE from PR_PARAMS where ID=" + std::to_string(id)), value) << id;
  // A parameter without a row reads as missing, which the kernel turns into its own default.
  EXPECT_TRUE(db_.Query("select PARVALUE from PR_PARAMS where ID=30").empty());
}

TEST_F(SchemaCreation, GeneratorsProceduresAndTriggersExist) {
  const char* generators[] = {"EVENTS_GEN",   "ID_PHONE_GEN",   "ACTIONS_GEN",   "OBJ_GEN",
                              "SCRIPT_GEN",   "PR_CARD_GEN",    "GEN_LINKS",     "ID_REPORT_GEN",
                              "DB_INFO_ID",   "CMD_MSG_GEN",    "GPSDATAID_GEN", "GEN_OBJ_PARAMS_UPD",
                              "GEN_WAYPOINTS", "ID_ADDRESS_GEN", "ID_KEY_GEN",   "ID_XO_PHOTOS_GEN",
                              "GEN_REQUEST_AND_MARKS", "GEN_REACTION_JOURNAL_ID"};
  for (const char* name : generators)
    EXPECT_EQ(db_.Scalar(std::string("select count(rdb$generator_name) from rdb$generators where "
                                     "rdb$generator_name = '") + name + "'"),
              "1")
        << name;
  const char* procedures[] = {"STATUS_CUST_NOTIFY", "ADDRESSBYOWNER", "GET_EVENTS",   "IS_BAN_CONNECT",
                              "ACTION_AFTER_AUTH",  "INSERT_KEY_PASS", "GET_OBJ_NUM",  "GETTIMESERVER",
                              "CHANGE_XO",          "CANKEYGO",        "ARJOURNAL_SAVE", "GETHISTORY"};
  for (const char* name : procedures)
    EXPECT_EQ(db_.Scalar(std::string("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '") +
                         name + "'"),
              "1")
        << name;
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                       "'REACTION_GZ_ALARM_ACTION_BI' AND RDB$TRIGGER_INACTIVE = 0"),
            "1");
  for (const char* event : {"ADD_BAN_ALARM_INFO", "UPDATE_BAN_ALARM_INFO"})
    EXPECT_EQ(db_.Scalar(std::string("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = "
                                     "'BAN_ALARM_INFO' AND RDB$TRIGGER_SOURCE CONTAINING '") +
                         event + "'"),
              "1")
        << event;
}

TEST_F(SchemaCreation, ImportRegistryKeysAndIndexesHaveTheirNames) {
  const std::pair<const char*, const char*> constraints[] = {
      {"IMPORT_PARAM", "PK_IMPORT_PARAM"}, {"IMPORT_DICT", "PK_IMPORT_DICT"},
      {"IMPORT_XO", "PK_IMPORT_XO"},       {"IMPORT_KEY", "PK_IMPORT_KEY"}};
  for (const auto& [table, key] : constraints)
    EXPECT_EQ(db_.Scalar(std::string("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                     "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RDB$RELATION_NAME = '") +
                         table + "'"),
              key);
  for (const char* index : {"IMPORT_DICT_INT_ID", "IMPORT_XO_INT_ID", "IMPORT_KEY_INT_ID"})
    EXPECT_EQ(db_.Scalar(std::string("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") + index + "'"),
              "1")
        << index;
  EXPECT_EQ(db_.Scalar("SELECT F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                       "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = 'IMPORT_XO' AND "
                       "RF.RDB$FIELD_NAME = 'EXT_ID'"),
            "16");
}

}  // namespace
}  // namespace qardoa::dbup::test
