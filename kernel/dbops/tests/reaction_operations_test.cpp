#include "kernel/dbops/reaction_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/dbops/write_info_db.h"
#include "kernel/objcache/alarm_auto_end.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::kRCar;
using testing::kRCard;
using testing::kRCrew;
using testing::kRDevice;
using testing::kRKernelApp;
using testing::kROrg;

constexpr std::uint32_t kAlarm = 500;

std::vector<std::uint16_t> Codes(const TAlarmreactExec& Exec) {
  std::vector<std::uint16_t> codes;
  for (const TAlarmreactExecAct& a : Exec.actions) codes.push_back(static_cast<std::uint16_t>(a.action));
  return codes;
}

class ReactionOperations : public testing::ReactionDbTest {
 protected:
  std::int64_t Rows(const std::string& Table) { return Count("select count(*) from " + Table); }
  std::optional<TAlarmreactExec> Exec(std::int32_t Id, std::uint32_t Alarm = kAlarm) {
    return KrnCacheAlarmreact()->GetAlarmExec(Alarm, Id);
  }
};

TEST_F(ReactionOperations, ARestartBringsBackACalledAndAcceptedCrewWithoutWritingARow) {
  StoredReaction(kAlarm, kRCrew, {780, 921});
  // An action of a pair that has no alarm row is not replayed.
  Sql("insert into REACTION_GZ_ALARM_ACTION(ALARMID, CLIENTID, DT, DT_OFFSET, IDOPERATOR, ACTIONCODE, COMMENT, "
      "EVENTID) values (777, 5, '2025-12-08 10:00:00', 180, 7, 780, '', 0)");
  ASSERT_TRUE(fDm->xFillReactionGZch("test"));
  const auto exec = Exec(kRCrew);
  ASSERT_TRUE(exec.has_value());
  EXPECT_EQ(exec->typeExec, kExecTypeCrew);
  EXPECT_EQ(exec->state, kReactAccepted);
  EXPECT_THAT(Codes(*exec), ElementsAre(780, 921));
  EXPECT_EQ(KrnCacheAlarmreact()->GetCount(), 1);
  const auto alarm = KrnCacheAlarmreact()->Get(kAlarm);
  ASSERT_TRUE(alarm.has_value());
  EXPECT_EQ(alarm->idCust, kRCard);
  EXPECT_EQ(alarm->idDevice, kRDevice);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM"), 1);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM_ACTION"), 3);
  EXPECT_EQ(Rows("REACTION_JOURNAL"), 0);
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
  EXPECT_THAT(testing::MainLogText("app"), HasSubstr(" обработано записей(действия) - 3."));
}

TEST_F(ReactionOperations, ARestartSchedulesTheCompletionOfAnUncompletedClosedCrew) {
  StoredReaction(kAlarm, kRCrew, {780, 2017});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  ASSERT_EQ(fObjects->ReactAlarmAutoEnd().Count(), 1);
  TKrnReactAlarmAutoEndRec rec{};
  ASSERT_TRUE(fObjects->krnReactAlarmAutoEnd_GetRec(0, rec));
  EXPECT_EQ(rec.idAlarm, kAlarm);
  EXPECT_EQ(rec.idExec, kRCrew);
  EXPECT_EQ(rec.typeAction, 772);
  // The 2017 row is a minute after the stored time, at offset 180 minutes; plus 600 s.
  const TDateTime due = kRStored + 60.0 / 86400.0 + 180.0 / 1440.0 + 600.0 / 86400.0;
  EXPECT_NEAR(rec.dt, due, 1.0 / 86400.0);
}

TEST_F(ReactionOperations, TheFirstArchiveKeepsTheExecutorAndTheSecondRemovesItWithItsRows) {
  StoredReaction(kAlarm, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  ASSERT_TRUE(SetActionReact(*fDm, 2017, kAlarm, kRCrew, kRCard, -1, 7, 0, "", 2));
  const auto kept = Exec(kRCrew);
  ASSERT_TRUE(kept.has_value()) << "ARJOURNAL_SAVE answered 0";
  const std::string record = Text("select ID_RECORD from REACTION_JOURNAL");
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(std::to_string(kept->idRecord), record);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM"), 1);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM_ACTION"), 2);

  ASSERT_TRUE(SetActionReact(*fDm, 772, kAlarm, kRCrew, kRCard, -1, 7, 0, "", 3));
  EXPECT_FALSE(Exec(kRCrew).has_value()) << "ARJOURNAL_SAVE answered 1";
  EXPECT_EQ(Rows("REACTION_GZ_ALARM"), 0);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM_ACTION"), 0);
  EXPECT_EQ(Text("select ACTIONSTR from REACTION_JOURNAL"), "[780][2017][772]");
}

TEST_F(ReactionOperations, ACommentIsStoredExactlyAsGiven) {
  StoredReaction(kAlarm, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  const std::string comment = "Д'Артаньян: 'дверь' вскрыта'); delete from EVENTS; --";
  ASSERT_TRUE(SetActionReact(*fDm, 921, kAlarm, kRCrew, kRCard, -1, 7, 0, comment, 1));
  EXPECT_EQ(Text("select COMMENT from REACTION_GZ_ALARM_ACTION where ACTIONCODE = 921"), comment);
  const auto exec = Exec(kRCrew);
  ASSERT_TRUE(exec.has_value());
  EXPECT_EQ(exec->actions.back().GetComment(), comment);
}

TEST_F(ReactionOperations, AFailedActionInsertIsNotAnnouncedAndTheActionStaysInMemory) {
  StoredReaction(kAlarm, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  Sql("alter procedure ADD_ACTION_REACTION_GZ_ALARM (ALARMID INTEGER, CLIENTID INTEGER, DT TIMESTAMP, "
      "DT_OFFSET INTEGER, IDOPERATOR INTEGER, ACTIONCODE SMALLINT, COMMENT VARCHAR(200)) "
      "returns (IDACTION INTEGER) as begin IDACTION = 1 / 0; suspend; end");
  TArrProgActionReact tree;
  TArrAlarmreactUpd upd;
  std::uint32_t event = 0;
  SetActionReact(*fDm, tree, upd, 921, kAlarm, kRCrew, kRCard, -1, 7, event, "", 1);
  ASSERT_FALSE(upd.empty());
  for (const TAlarmreactUpd& u : upd) EXPECT_FALSE(u.success);
  const auto exec = Exec(kRCrew);
  ASSERT_TRUE(exec.has_value());
  EXPECT_THAT(Codes(*exec), ElementsAre(780, 921));
  EXPECT_EQ(exec->state, kReactAccepted);
  EXPECT_EQ(Rows("REACTION_GZ_ALARM_ACTION"), 1);
  std::int32_t idAction = 0;
  EXPECT_FALSE(AlarmreactDBFunc_Action(*fDm, kAlarm, kRCrew, 7, testing::kRNow, 180, 921, "", idAction));
  EXPECT_EQ(idAction, -1);
}

TEST_F(ReactionOperations, TheEventOfAnActionNamesItsUserAndClassByTheOperator) {
  struct TCase {
    std::int32_t OperId;
    std::int32_t User;
    std::uint32_t Class;
  };
  const TCase cases[] = {
      {7, 7, 0x40100000},          {0, 0, 0x40100000},
      {-1, 33, 0x40100000},        {-112, -112, 0x100000},
      {-kRKernelApp, kRKernelApp, 0x200000}, {-5, kRKernelApp, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.OperId);
    std::uint32_t alarm = 0;
    std::uint32_t event = 0;
    EXPECT_FALSE(xReactSmartUpdateAlarm(*fDm, alarm, kRCrew, kRCard, -1, 760, c.OperId, "", event, true, 0))
        << "760 only logs";
    EXPECT_NE(event, 0u);
    const auto events = testing::TakeTapeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kRDevice);
    EXPECT_EQ(events[0].Args[1], c.User);
    EXPECT_EQ(events[0].Args[2], 760);
    EXPECT_EQ(events[0].Args[4], c.Class);
    EXPECT_EQ(events[0].Args[5], kRCard);
    EXPECT_EQ(events[0].Text, "Экипаж 5") << "no comment: the executor's name";
    EXPECT_EQ(alarm, 0u);
  }
  std::vector<TAlarmRec> standing;
  LocalAlarmTable()->GeAllAlarms(standing);
  EXPECT_TRUE(standing.empty());
}

TEST_F(ReactionOperations, ACallWithoutAnAlarmRaisesTheOperativeAlarmOfTheCard) {
  std::uint32_t alarm = 0;
  std::uint32_t event = 0;
  ASSERT_TRUE(xReactSmartUpdateAlarm(*fDm, alarm, kRCrew, kRCard, -1, 780, 7, "вызов", event, true, 0));
  ASSERT_NE(event, 0u);
  EXPECT_EQ(alarm, event) << "the alarm is the event's";
  TAlarmRec rec{};
  ASSERT_TRUE(xGetAlarmRecByAlarmId(*fDm, alarm, rec));
  EXPECT_EQ(rec.id_Glass, 2);
  EXPECT_EQ(rec.CustId, kRCard);
  EXPECT_EQ(rec.AlarmStatus, 780);
}

TEST_F(ReactionOperations, ADropToStateSevenIsRefused) {
  StoredReaction(kAlarm, kRCrew, {780});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  EXPECT_FALSE(xReactDropAlarm(*fDm, kRCard, -1, 7, 1, 1));
  const auto exec = Exec(kRCrew);
  ASSERT_TRUE(exec.has_value());
  EXPECT_THAT(Codes(*exec), ElementsAre(780));
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
}

TEST_F(ReactionOperations, ADropEndsTheCrewWith2017AndTheOrganisationWith1012EachWithItsEvent) {
  StoredReaction(kAlarm, kRCrew, {780});
  StoredReaction(kAlarm, kROrg, {1000});
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  EXPECT_TRUE(xReactDropAlarm(*fDm, kRCard, -1, 2, 1, 1));
  const auto events = testing::TakeTapeEvents();
  std::vector<std::int64_t> codes;
  for (const TPendingCall& e : events) {
    codes.push_back(e.Args[2]);
    EXPECT_EQ(e.Args[1], kRKernelApp);
    EXPECT_EQ(e.Args[4], 0x200000u);
  }
  EXPECT_THAT(codes, ::testing::UnorderedElementsAre(2017, 1012));
  EXPECT_EQ(Text("select count(distinct EVENTID) from REACTION_GZ_ALARM_ACTION where ACTIONCODE in (1012, 2017)"),
            "2");
  EXPECT_EQ(Exec(kRCrew)->state & kReactClosed, kReactClosed);
  EXPECT_EQ(Exec(kROrg)->state & kReactClosed, kReactClosed);
}

TEST_F(ReactionOperations, AGoneAlarmAnswersWithTheNewestLiveAlarmAmongTheReactionsEvents) {
  StoredReaction(kAlarm, kRCrew, {780, 921, 783}, 601);
  ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
  for (const auto& [id, fact] : {std::pair{601u, 0x21}, std::pair{602u, 0x48}}) {
    TAlarmRec a{};
    a.id = id;
    a.id_Glass = id == 601 ? 2 : 4;
    a.ObjId = kRDevice;
    a.CustId = kRCard;
    a.AlarmFact = fact;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  }
  std::uint32_t init = 99;
  std::int32_t attrs = 0, pot = 0;
  ASSERT_TRUE(xCheckReactAlarm(*fDm, kAlarm, kRCard, kRDevice, kRCrew, init, attrs, pot));
  EXPECT_EQ(init, kAlarm);
  EXPECT_EQ(attrs, 0x48);
  EXPECT_EQ(pot, 4);
  // A standing alarm answers for itself.
  ASSERT_TRUE(xCheckReactAlarm(*fDm, 601, kRCard, kRDevice, kRCrew, init, attrs, pot));
  EXPECT_EQ(attrs, 0x21);
  EXPECT_EQ(pot, 2);
  EXPECT_FALSE(xCheckReactAlarm(*fDm, 4242, kRCard, kRDevice, kRCrew, init, attrs, pot));
}

}  // namespace
}  // namespace qardoa::krn

namespace qardoa::krn {
namespace {

class WriteInfoDB : public testing::ReactionDbTest {};

TEST_F(WriteInfoDB, LinesRunInOrderUpToTheFirstFailureAndWhatRanIsCommitted) {
  EXPECT_FALSE(xFuncWriteInfoDB(*fDm, {}));
  EXPECT_TRUE(xFuncWriteInfoDB(*fDm, {"insert into GZCUST(OBJ_ID, POSTATE) values (1, 'a')",
                                      "  SELECT count(*) from GZCUST", "update GZCUST set POSTATE = 'b'"}));
  EXPECT_EQ(Text("select POSTATE from GZCUST where OBJ_ID = 1"), "b");
  EXPECT_FALSE(xFuncWriteInfoDB(*fDm, {"insert into GZCUST(OBJ_ID, POSTATE) values (2, 'c')",
                                       "insert into NO_SUCH_TABLE values (1)",
                                       "insert into GZCUST(OBJ_ID, POSTATE) values (3, 'd')"}));
  EXPECT_EQ(Text("select list(OBJ_ID) from (select OBJ_ID from GZCUST order by OBJ_ID)"), "1,2");
  EXPECT_THAT(testing::ErrorLog(), HasSubstr("NO_SUCH_TABLE"));
}

}  // namespace
}  // namespace qardoa::krn
