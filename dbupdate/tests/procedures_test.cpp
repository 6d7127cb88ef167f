// Behaviour of the stored procedures and triggers whose work the programs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup::test {
namespace {

class Procedures : public ::testing::Test {
 protected:
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : db_.Query(sql)) values.push_back(row.at(0).value_or("<null>"));
    return values;
  }

  void AddEvent(long long id, const std::string& when, int evClass, int code, int objId, int userId,
                int cardId, int xoId) {
    db_.Execute("insert into EVENTS (ID, DATE_TIME, EV_CLASS, CODE, OBJ_ID, USER_ID, MSG_ID, ADD_INFO, "
                "CARDID, XO_ID) values (" +
                std::to_string(id) + ", '" + when + "', " + std::to_string(evClass) + ", " +
                std::to_string(code) + ", " + std::to_string(objId) + ", " + std::to_string(userId) +
                ", 0, 'info', " + std::to_string(cardId) + ", " + std::to_string(xoId) + ")");
  }

  ScratchDatabase database_;
  Attachment db_{database_.path()};
};

TEST_F(Procedures, FailedLoginsAreCountedAndBanAtTheLimit) {
  EXPECT_EQ(db_.Scalar("select CNT_BAD_AUTH from ACTION_AFTER_AUTH('{guid}', 4, 0, 3, 600)"), "1");
  EXPECT_EQ(db_.Scalar("select CNT_BAD_AUTH from ACTION_AFTER_AUTH('{guid}', 4, 0, 3, 600)"), "2");
  EXPECT_EQ(db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('{guid}', 4, 3)"),
            (std::vector<Row>{{"0", "0"}}));
  EXPECT_EQ(db_.Scalar("select CNT_BAD_AUTH from ACTION_AFTER_AUTH('{guid}', 4, 0, 3, 600)"), "3");

  const auto ban = db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('{guid}', 4, 3)");
  ASSERT_EQ(ban.size(), 1u);
  EXPECT_EQ(ban[0][0], "1");
  // Ten minutes of ban: nine or ten whole minutes are left, plus one.
  const int waitMin = std::stoi(*ban[0][1]);
  EXPECT_GE(waitMin, 10);
  EXPECT_LE(waitMin, 11);

  // The entry belongs to the computer and the program together.
  EXPECT_EQ(db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('{guid}', 12, 3)"),
            (std::vector<Row>{{"0", "0"}}));

  // A successful login clears the entry.
  EXPECT_EQ(db_.Scalar("select CNT_BAD_AUTH from ACTION_AFTER_AUTH('{guid}', 4, 1, 3, 600)"), "0");
  EXPECT_EQ(db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('{guid}', 4, 3)"),
            (std::vector<Row>{{"0", "0"}}));
  EXPECT_EQ(db_.Scalar("select count(*) from BAN_INFO"), "0");
}

TEST_F(Procedures, ExpiredBanIsDeletedAndCountBelowTheLimitStays) {
  db_.Execute("insert into BAN_INFO (GUID_COMP, TYPE_PROG, CNT, DT_BAN) values "
              "('old', 4, 5, dateadd(-1 minute to current_timestamp))");
  db_.Execute("insert into BAN_INFO (GUID_COMP, TYPE_PROG, CNT, DT_BAN) values ('few', 4, 2, null)");
  EXPECT_EQ(db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('old', 4, 3)"),
            (std::vector<Row>{{"0", "0"}}));
  EXPECT_EQ(db_.Query("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT('few', 4, 3)"),
            (std::vector<Row>{{"0", "0"}}));
  EXPECT_EQ(Column("select GUID_COMP from BAN_INFO order by GUID_COMP"), (std::vector<std::string>{"few"}));
}

TEST_F(Procedures, CrewPostStateIsAddedChangedAndDeleted) {
  EXPECT_EQ(db_.Scalar("select RESULT from ACT_DOBSTATE_REACT_GZ(1, 77, 'on duty', 3)"), "1");
  EXPECT_EQ(db_.Query("select POSTATE, IDPOSTATE from GZCUST where OBJ_ID = 77"),
            (std::vector<Row>{{"on duty", "3"}}));
  EXPECT_EQ(db_.Scalar("select RESULT from ACT_DOBSTATE_REACT_GZ(1, 77, 'at base', 4)"), "1");
  EXPECT_EQ(db_.Query("select POSTATE, IDPOSTATE from GZCUST where OBJ_ID = 77"),
            (std::vector<Row>{{"at base", "4"}}));
  EXPECT_EQ(db_.Scalar("select RESULT from ACT_DOBSTATE_REACT_GZ(5, 77, 'x', 1)"), "0");
  EXPECT_EQ(db_.Scalar("select count(*) from GZCUST"), "1");
  // The delete form is called with three arguments.
  EXPECT_EQ(db_.Scalar("select * from ACT_DOBSTATE_REACT_GZ(0, 77, '')"), "1");
  EXPECT_EQ(db_.Scalar("select count(*) from GZCUST"), "0");
}

TEST_F(Procedures, ReactionActionsGetIncreasingIdsFromTheInsertTrigger) {
  const auto first = std::stoi(*db_.Scalar(
      "select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(50, 900, '2026-03-01 10:00:00', 180, 3, 754, 'called')"));
  const auto second = std::stoi(*db_.Scalar(
      "select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(50, 900, '2026-03-01 10:05:00', 180, 3, 761, null)"));
  EXPECT_GT(second, first);
  EXPECT_EQ(db_.Query("select ALARMID, CLIENTID, DT_OFFSET, IDOPERATOR, ACTIONCODE, COMMENT from "
                      "REACTION_GZ_ALARM_ACTION where ACTIONID = " +
                      std::to_string(first)),
            (std::vector<Row>{{"50", "900", "180", "3", "754", "called"}}));
}

TEST_F(Procedures, AlarmReactionIsArchivedInTwoSteps) {
  db_.Execute("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME) values (10, 123, 2, 'Store')");
  db_.Execute("insert into ANOTHERCUST_EXT (ID_CUST, LATITUDE, LONGITUDE) values (10, 55750000, 37610000)");
  db_.Execute("insert into LABELS (ID, NCNTYPE, NCN, LABEL) values (5001, 400, 1, 'Main street')");
  db_.Execute("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, ID_STREET, HOUSE_NUM, "
              "FLAT_NUM) values (1, 10, 1, 5, 5001, '7', '12')");
  db_.Execute("insert into OBJECTS (ID, PARID, LABEL, NCNTYPE, NCN) values (900, -1, 'Crew 1', 183, 1)");
  db_.Execute("insert into REACTION_GZ_ALARM (ALARMID, CLIENTID, CUSTID, DATEEVENT, DATEEVENT_OFFSET, STATE, "
              "OBJID) values (50, 900, 10, '2026-03-01 09:58:00', 180, 0, 33)");
  db_.Scalar("select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(50, 900, '2026-03-01 10:00:00', 180, 3, 754, "
             "'a<b')");
  db_.Scalar("select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(50, 900, '2026-03-01 10:05:00', 180, 3, 761, "
             "null)");

  const auto first = db_.Query("select TOTAL_ARCHIVAL, ID_RECORD, DT_EVENT_OFFSET from ARJOURNAL_SAVE(50, 900)");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0][0], "0");
  EXPECT_EQ(first[0][2], "180");
  const std::string record = *first[0][1];
  EXPECT_EQ(db_.Query("select CUST_NUM, CUST_ZONENUM, CUST_NAME, CUST_LATITUDE, CLIENT_LABEL, "
                      "CUST_ADDRESS_STREET, CUST_ADDRESS_HOUSENUM, CUST_ADDRESS_FLATNUM, ACTIONSTR from "
                      "REACTION_JOURNAL where ID_RECORD = " +
                      record),
            (std::vector<Row>{{"123", "2", "Store", "55750000", "Crew 1", "Main street", "7", "12", std::nullopt}}));
  EXPECT_EQ(db_.Scalar("select count(*) from REACTION_GZ_ALARM_ACTION"), "2");

  const auto second = db_.Query("select TOTAL_ARCHIVAL, ID_RECORD from ARJOURNAL_SAVE(50, 900)");
  EXPECT_EQ(second, (std::vector<Row>{{"1", record}}));
  const auto archived = db_.Query("select ACTIONSTR, cast(ACTIONLIST as varchar(4000)) from REACTION_JOURNAL "
                                  "where ID_RECORD = " +
                                  record);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0][0], "[754][761]");
  EXPECT_NE(archived[0][1]->find("CODE=\"754\""), std::string::npos);
  EXPECT_NE(archived[0][1]->find("COMMENT=\"a&lt;b\""), std::string::npos);
  EXPECT_EQ(db_.Scalar("select count(*) from REACTION_GZ_ALARM_ACTION"), "0");
  EXPECT_EQ(db_.Scalar("select count(*) from REACTION_GZ_ALARM"), "0");
  EXPECT_EQ(Column("select ID_RECORD from ARJOURNAL_GETIDX(999)"), (std::vector<std::string>{record}));
}

TEST_F(Procedures, JournalIndexListsRecordsWithTheWantedLiveAction) {
  db_.Execute("insert into REACTION_GZ_ALARM (ALARMID, CLIENTID, CUSTID, DATEEVENT, DATEEVENT_OFFSET, STATE, "
              "OBJID) values (60, 901, -12345, '2026-03-01 09:58:00', 0, 0, 33)");
  db_.Scalar("select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(60, 901, '2026-03-01 10:00:00', 0, 3, 783, null)");
  const std::string record = *db_.Scalar("select ID_RECORD from ARJOURNAL_SAVE(60, 901)");
  EXPECT_EQ(Column("select ID_RECORD from ARJOURNAL_GETIDX(783)"), (std::vector<std::string>{record}));
  EXPECT_TRUE(db_.Query("select ID_RECORD from ARJOURNAL_GETIDX(754)").empty());
}

TEST_F(Procedures, KeyPassKeepsTheLastPassOfEachKey) {
  db_.Execute("execute procedure INSERT_KEY_PASS(5, 6, 7)");
  EXPECT_EQ(db_.Query("select ID_KEY, ID_AZ, ID_READER, iif(DATETIME is null, 0, 1) from KEYS_PASSES"),
            (std::vector<Row>{{"5", "6", "7", "1"}}));
  db_.Execute("execute procedure INSERT_KEY_PASS(5, 8, 9)");
  db_.Execute("execute procedure INSERT_KEY_PASS(11, 8, 9)");
  EXPECT_EQ(db_.Query("select ID_KEY, ID_AZ, ID_READER from KEYS_PASSES order by ID_KEY"),
            (std::vector<Row>{{"5", "8", "9"}, {"11", "8", "9"}}));
}

TEST_F(Procedures, ObjectIdsServerTimeAndLineAddresses) {
  const int first = std::stoi(*db_.Scalar("select obj_num from get_obj_num"));
  const int second = std::stoi(*db_.Scalar("select obj_num from get_obj_num"));
  EXPECT_EQ(second, first + 1);

  EXPECT_EQ(db_.Scalar("select count(*) from GETTIMESERVER where SERVER_TIME between "
                       "dateadd(-1 hour to current_timestamp) and dateadd(1 hour to current_timestamp)"),
            "1");

  EXPECT_EQ(db_.Scalar("select NEXTLA from GETNEXTLA(3000)"), "1");
  for (int ncn : {1, 2, 5})
    db_.Execute("insert into OBJECTS (ID, PARID, NCNTYPE, NCN) values (" + std::to_string(3000 + ncn) +
                ", 3000, 162, " + std::to_string(ncn) + ")");
  EXPECT_EQ(db_.Scalar("select NEXTLA from GETNEXTLA(3000)"), "6");
}

TEST_F(Procedures, EventReaderFiltersByObjectCountAndCodes) {
  constexpr long long kHigh = 4294967296LL * 3;  // the upper half of an event id is not its number
  AddEvent(kHigh + 1, "2026-01-01 10:00:00", 1, 100, 5, 0, 0, 0);
  AddEvent(kHigh + 2, "2026-01-02 10:00:00", 1, 101, 5, 0, 0, 0);
  AddEvent(kHigh + 3, "2026-01-03 10:00:00", 1, 100, 6, 0, 0, 0);
  AddEvent(kHigh + 4, "2026-01-04 10:00:00", 1, 102, 5, 0, 0, 0);

  struct Case {
    const char* call;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"Get_Events(-1,-1,-1,-1,'')", {"1", "2", "3", "4"}},
      {"Get_Events(-1,-1,5,-1,'')", {"1", "2", "4"}},
      {"Get_Events(-1,-1,5,2,'')", {"2", "4"}},
      {"Get_Events(-1,-1,-1,-1,'','100,102')", {"1", "3", "4"}},
      {"Get_Events(-1,-1,5,1,'','100,101')", {"2"}},
      {"Get_Events(2,-1,-1,-1,'')", {"3", "4"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Column(std::string("select ID from ") + c.call + " order by id"), c.ids) << c.call;
}

TEST_F(Procedures, EventReaderNamesCardObjectAndPeople) {
  db_.Execute("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME) values (10, 123, 2, 'Store')");
  db_.Execute("insert into OBJECTS (ID, PARID, LABEL, NCNTYPE, NCN) values (2000, -1, 'Panel', 157, 1)");
  db_.Execute("insert into XO (ID_XO, SURNAME, NAME, PATRONYMIC) values (40, 'Ivanov', 'Petr', 'S')");
  db_.Execute("insert into TEC_CODES (CODE, DEFAULTCODENAME, USERCODENAME) values (100, 'Alarm', '')");
  AddEvent(1, "2026-01-01 10:00:00", 1073741824, 100, 2000, 40, 10, 40);
  EXPECT_EQ(db_.Query("select ID_CUST, CUSTNUM, ZONENUM, CODE_NAME, OBJ_NAME, USER_NAME, XO_NAME, EV_NAME "
                      "from Get_Events(-1,-1,-1,-1,'')"),
            (std::vector<Row>{{"10", "123", "2", "Alarm", "Panel", "Ivanov Petr S", "Ivanov Petr S", "Alarm"}}));
}

TEST_F(Procedures, HistoryPagesFollowDirectionStartAndSelectors) {
  AddEvent(1, "2026-01-01 10:00:00", 1, 100, 5, 7, 70, 0);
  AddEvent(2, "2026-01-02 10:00:00", 3, 101, 5, 7, 71, 0);
  AddEvent(3, "2026-01-03 10:00:00", 3, 100, 6, 8, 70, 0);
  AddEvent(4, "2026-01-04 10:00:00", 1, 100, 6, 8, 72, 0);
  AddEvent(4294967295LL, "2026-01-05 10:00:00", 1, 100, 6, 8, 72, 0);  // id above 2^31
  db_.Execute("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM) values (72, 555, 0)");

  struct Case {
    const char* args;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      // newest first, two per page
      {"null, 1, 2, null, null, null, null", {"4294967295", "4"}},
      {"null, 2, 2, null, null, null, null", {"3", "2"}},
      {"null, 0, 2, null, null, null, null", {"4294967295", "4"}},
      // no limit: ascending
      {"null, 1, -1, null, null, null, null", {"1", "2", "3", "4", "4294967295"}},
      // below a start id, which is compared as unsigned
      {"-1, 1, 10, null, null, null, null", {"4", "3", "2", "1"}},
      {"3, 1, 10, null, null, null, null", {"2", "1"}},
      // codes and selectors
      {"null, 1, 10, '101', null, null, null", {"2"}},
      {"null, 1, 10, null, 'cust=70', null, null", {"3", "1"}},
      {"null, 1, 10, null, 'device=5', null, null", {"2", "1"}},
      {"null, 1, 10, null, 'user=8', null, null", {"4294967295", "4", "3"}},
      {"null, 1, 10, null, 'event=1,3', null, null", {"3", "1"}},
      {"null, 1, 10, null, 'custzonenum=555', null, null", {"4294967295", "4"}},
      // period, event class bits
      {"null, 1, 10, null, null, '2026-01-02 00:00:00', '2026-01-03 23:00:00'", {"3", "2"}},
      {"null, 1, 10, null, null, null, null, 2", {"3", "2"}},
      // reverse direction: above the start id, ascending, period given the other way round
      {"2, 1, 10, null, null, null, null, null, 1", {"3", "4", "4294967295"}},
      {"null, 1, 10, null, null, '2026-01-03 23:00:00', '2026-01-02 00:00:00', null, 1", {"2", "3"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Column(std::string("select ID from GETHISTORY(") + c.args + ")"), c.ids) << c.args;
}

TEST_F(Procedures, HistoryRefusesListsThatAreNotNumbers) {
  EXPECT_THROW(db_.Query("select ID from GETHISTORY(null, 1, 10, null, 'cust=1) or (1=1', null, null)"),
               std::runtime_error);
  EXPECT_THROW(db_.Query("select ID from GETHISTORY(null, 1, 10, '1;drop table EVENTS', null, null, null)"),
               std::runtime_error);
  EXPECT_THROW(db_.Query("select ID from GETHISTORY(null, 1, 10, null, 'nobody=1', null, null)"),
               std::runtime_error);
  EXPECT_EQ(db_.Scalar("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'EVENTS'"), "1");
}

}  // namespace
}  // namespace qardoa::dbup::test
