#include "kernel/dbops/mpo_alarms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/dbops/tests/reaction_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::int32_t kTracker = 70;

class MpoAlarms : public testing::ReactionDbTest {
 protected:
  std::vector<std::uint32_t> Ids(std::int32_t Obj, std::int32_t Pot) {
    return LocalMpoAlarmTable()->GetMpoAlarmIdsList(Obj, Pot);
  }
  void Raise(std::uint32_t Id, std::int32_t Pot, const std::string& Comment = "") {
    xMPO_SmartUpdateAlarmWithStatusTecCode(*fDm, kTracker, Id, Pot, 780, "test", false, Comment);
  }
  std::vector<std::string> QueuedSql() {
    std::vector<std::string> texts;
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) texts.push_back(q.Sql);
    return texts;
  }
};

TEST_F(MpoAlarms, ARepeatedRaiseWithTheSameIdChangesNothing) {
  Raise(11, 2);
  ASSERT_EQ(TakeMpoAlarmsHandlerList().size(), 1u);
  ASSERT_EQ(TakeQueuedKrnQueries().size(), 1u);
  Raise(11, 2, "другой текст");
  EXPECT_THAT(TakeMpoAlarmsHandlerList(), IsEmpty());
  EXPECT_THAT(TakeQueuedKrnQueries(), IsEmpty());
  EXPECT_EQ(LocalMpoAlarmTable()->GetMpoAlarmById(11)->GetINFO(), "");
}

TEST_F(MpoAlarms, ANewAlarmReplacesThePotsAlarmSilentlyAndKeepsTheOtherPots) {
  Raise(11, 1);
  Raise(12, 2);
  TakeMpoAlarmsHandlerList();
  TakeQueuedKrnQueries();
  testing::TakeTapeEvents();
  Raise(13, 2);
  EXPECT_THAT(Ids(kTracker, 0), ElementsAre(11, 13));
  EXPECT_TRUE(testing::TakeTapeEvents().empty()) << "no 558";
  const auto told = TakeMpoAlarmsHandlerList();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(told[0].id), 12u);
  EXPECT_TRUE(told[0].IsRemovalMarker());
  EXPECT_EQ(static_cast<std::uint32_t>(told[1].id), 13u);
  EXPECT_THAT(QueuedSql(), ElementsAre("delete from mpo_alarms where Id=12",
                                       ::testing::StartsWith("insert into MPO_ALARMS(")));
}

TEST_F(MpoAlarms, RemovalsAnswerWhetherTheTableHeldTheAlarm) {
  EXPECT_FALSE(xMPO_RemoveAlarm(*fDm, 77, true));
  EXPECT_THAT(QueuedSql(), ElementsAre("delete from mpo_alarms where Id=77"));
  EXPECT_TRUE(testing::TakeTapeEvents().empty());
  for (const std::uint32_t id : {21u, 22u, 23u}) {
    TmpoAlarmRec r{};
    r.id = id;
    r.Id_Glass = 4;
    r.objId = kTracker;
    r.OperActionId = 0x12340000;
    ASSERT_TRUE(LocalMpoAlarmTable()->AddMpoAlarm(r));
  }
  EXPECT_TRUE(xMPO_RemoveAlarmByIdObj(*fDm, kTracker, 4));
  EXPECT_THAT(Ids(kTracker, 0), IsEmpty());
  const auto told = TakeMpoAlarmsHandlerList();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(static_cast<std::uint32_t>(told[0].OperActionId), 0x1234AA63u) << "the high half kept";
  EXPECT_FALSE(xMPO_RemoveAlarmByIdObj(*fDm, kTracker, 4));
  // With a report, event 558 of the object.
  Raise(31, 1);
  testing::TakeTapeEvents();
  EXPECT_TRUE(xMPO_RemoveAlarm(*fDm, 31, true));
  const auto events = testing::TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[0], kTracker);
  EXPECT_EQ(events[0].Args[2], 558);
  EXPECT_EQ(events[0].Args[4], 0x102000);
}

TEST_F(MpoAlarms, TheSendTakesPotsOneTwoAndFourOnly) {
  TKrnMemoryStream ms;
  EXPECT_TRUE(xMPO_SendAllAlarms(*fDm, 0, ms, true)) << "nothing to send, in memory";
  EXPECT_TRUE(ms.Bytes.empty());
  EXPECT_TRUE(xMPO_SendAllAlarms(*fDm, 0, ms, false)) << "nothing to send to a link";
  Raise(41, 4, "четыре");
  Raise(42, 3);
  Raise(43, 1, "один");
  ASSERT_TRUE(xMPO_SendAllAlarms(*fDm, 0, ms, true));
  ASSERT_EQ(ms.Bytes.size(), 2 * kMpoAlarmWireSize);
  std::int32_t first = 0, second = 0;
  std::memcpy(&first, ms.Bytes.data() + 20, 4);
  std::memcpy(&second, ms.Bytes.data() + kMpoAlarmWireSize + 20, 4);
  EXPECT_EQ(first, 43) << "pot 1 first";
  EXPECT_EQ(second, 41);
}

TEST_F(MpoAlarms, TheWireRecordAndTheRowCarryTheCommentCutTo64Bytes) {
  std::string comment;
  for (int i = 0; i < 70; ++i) comment += "Ж";
  Raise(51, 2, comment);
  const TmpoAlarmRec rec = *LocalMpoAlarmTable()->GetMpoAlarmById(51);
  const TMpoAlarmWireBytes wire = MpoAlarmWireBytes(rec);
  std::int32_t obj = 0, id = 0, pot = 0, status = 0;
  std::memcpy(&obj, wire.data(), 4);
  std::memcpy(&status, wire.data() + 16, 4);
  std::memcpy(&id, wire.data() + 20, 4);
  std::memcpy(&pot, wire.data() + 24, 4);
  EXPECT_EQ(obj, kTracker);
  EXPECT_EQ(status, 780);
  EXPECT_EQ(id, 51);
  EXPECT_EQ(pot, 2);
  TDateTime date = 0, events = 0;
  std::memcpy(&date, wire.data() + 4, 8);
  std::memcpy(&events, wire.data() + 36, 8);
  EXPECT_EQ(date, testing::kRNow);
  EXPECT_EQ(events, date);
  EXPECT_EQ(wire[44], 0);
  EXPECT_EQ(wire[45], 64);
  EXPECT_EQ(wire[46], 0xC6) << "Ж in Windows-1251";
  RunQueued();
  EXPECT_EQ(Text("select octet_length(cast(INFO as varchar(64) character set win1251)) from MPO_ALARMS"), "64");
  EXPECT_EQ(Text("select INFO from MPO_ALARMS"), comment.substr(0, 128));
}

TEST_F(MpoAlarms, TheStartFillStopsAtTheFirstRefusedRow) {
  for (const std::int32_t id : {61, 62, 63})
    Sql("insert into MPO_ALARMS(ID, ID_GLASS, ID_OBJ, ALARMDATE, INFO) values (?, 2, 70, '2025-12-09 10:00:00', ?)",
        {id, "тревога " + std::to_string(id)});
  TmpoAlarmRec held{};
  held.id = 62;
  ASSERT_TRUE(LocalMpoAlarmTable()->AddMpoAlarm(held));
  EXPECT_TRUE(fDm->xMPO_FillAlarmsTable("test"));
  EXPECT_EQ(LocalMpoAlarmTable()->GetMpoAlarmById(61)->GetINFO(), "тревога 61");
  EXPECT_FALSE(LocalMpoAlarmTable()->GetMpoAlarmById(63).has_value());
  EXPECT_EQ(LocalMpoAlarmTable()->Count(), 2);
  FreeLocalMpoAlarmTable();
  EXPECT_FALSE(fDm->xMPO_FillAlarmsTable("test")) << "no table";
}

}  // namespace
}  // namespace qardoa::krn
