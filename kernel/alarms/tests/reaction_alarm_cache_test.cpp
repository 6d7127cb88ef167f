// The reaction-alarm cache: calling executors, the action state machine, the automatic end
// and mass actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/tests/reaction_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ReactAlarmCache : public testing::ReactTest {
 protected:
  std::string CacheLog() { return test::ReadFile(GetDatedLogFileName("cache_react", "log", Now())); }
};

// One row: the executor and its cached type, the actions before (each with whether its
// archiving succeeds), then the action under test.
struct TActionRow {
  const char* name;
  std::int32_t idExec;
  std::uint16_t cachedType;
  std::vector<std::pair<std::uint16_t, bool>> before;
  std::uint16_t action;
  TReactOrigin mode;
  bool archiveOk;
  bool result;
  std::uint16_t state;
  bool recorded;
  bool archiveAsked;
  TActionPacketType packet;
  bool execLeft;
};

TEST_F(ReactAlarmCache, ActionTable) {
  const std::vector<TActionRow> rows = {
      {"768 on a completed executor", 11, 280, {{768, false}}, 768, 2, true, false, 0x0010, false, false, aptEdit, true},
      {"765 without a decision to view", 11, 280, {}, 765, 2, true, true, 0x0000, false, false, aptEdit, true},
      {"1009 on a crew, archived", 11, 280, {}, 1009, 2, true, true, 0x0004, true, true, aptDelete, false},
      {"1009 on a crew, archive failed", 11, 280, {}, 1009, 2, false, true, 0x0004, true, true, aptDelete, true},
      {"1010 by the emergency service", kExecEmergencyService, 360, {}, 1010, 2, true, true, 0x0018, true, true,
       aptEdit, false},
      {"1010 by another executor", 12, 360, {}, 1010, 2, true, true, 0x0008, true, false, aptEdit, true},
      {"informational of a workstation on a closed executor", 11, 280, {{1009, false}}, 783, 2, true, false, 0x0404,
       false, false, aptEdit, true},
      {"informational of the kernel on a closed executor", 11, 280, {{1009, false}}, 783, 3, true, true, 0x0404, true,
       false, aptEdit, true},
      {"informational of the executor side once finished", 12, 360, {{1010, true}}, 1003, 1, true, false, 0x0009,
       false, false, aptEdit, true},
      {"an unknown code", 11, 280, {}, 4321, 2, true, true, 0x0000, false, false, aptEdit, true},
      {"closed and completed", 11, 280, {{768, false}}, 1012, 3, false, true, 0x0094, true, true, aptDelete, true},
      {"764 on a closed executor", 11, 280, {{1009, false}}, 764, 3, true, true, 0x0104, false, false, aptEdit, true},
      {"765 with a decision to view", 11, 280, {{1007, true}}, 765, 3, true, true, 0x0000, true, false, aptEdit, true},
      {"767 without a request", 11, 280, {}, 767, 3, true, true, 0x1000, false, false, aptEdit, true},
      {"1002 twice", 12, 360, {{1002, true}}, 1002, 3, true, true, 0x4000, false, false, aptEdit, true},
      {"769 removes with the crew", 11, 280, {}, 769, 3, true, true, 0x0044, true, false, aptDelete, true},
      {"769 on a closed crew", 11, 280, {{2016, false}}, 769, 3, true, false, 0x0004, false, false, aptEdit, true},
  };
  for (const TActionRow& row : rows) {
    SCOPED_TRACE(row.name);
    FreeReactCaches();
    CreateReactCaches();
    fDb = {};
    Execs().Add(row.cachedType, row.idExec, 1, "exec");
    ASSERT_TRUE(Call(row.idExec));
    const std::uint32_t alarm = fUpds.back().idAlarm;
    for (const auto& [code, archiveOk] : row.before) {
      fDb.archiveOk = archiveOk;
      Act(alarm, row.idExec, code, 3, "", false);
    }
    fDb.archiveOk = row.archiveOk;
    Fresh();
    const std::size_t actionsBefore = fDb.actions.size();
    const std::size_t archivesBefore = fDb.archives.size();
    EXPECT_EQ(Act(alarm, row.idExec, row.action, row.mode, "", false), row.result);
    EXPECT_EQ(fDb.actions.size() > actionsBefore, row.recorded);
    EXPECT_EQ(fDb.archives.size() > archivesBefore, row.archiveAsked);
    ASSERT_EQ(fUpds.size(), 1u);
    EXPECT_EQ(fUpds[0].actionPacket, row.packet);
    const auto exec = Alarms().GetAlarmExec(alarm, row.idExec);
    EXPECT_EQ(exec.has_value(), row.execLeft);
    if (exec) {
      EXPECT_EQ(+exec->state, row.state);
    } else {
      EXPECT_EQ(+fUpds[0].exec.state, row.state);
    }
  }
}

TEST_F(ReactAlarmCache, CallingACrewRecords780AndTellsBothWebClients) {
  Execs().Add(280, 11, 1, "Экипаж");
  ASSERT_TRUE(Call(11));
  ASSERT_EQ(fUpds.size(), 1u);
  const TAlarmreactUpd& upd = fUpds[0];
  EXPECT_EQ(upd.actionPacket, aptAdd);
  EXPECT_TRUE(upd.success);
  EXPECT_EQ(+upd.idAlarm, 5000u);
  EXPECT_EQ(+upd.idCust, 100);
  EXPECT_EQ(upd.dtEvent, testing::kReactAlarmTime);
  ASSERT_EQ(upd.exec.actions.size(), 1u);
  EXPECT_EQ(+upd.exec.actions[0].action, 780);
  const auto exec = Alarms().GetAlarmExec(5000, 11);
  ASSERT_TRUE(exec);
  EXPECT_EQ(exec->typeExec, 280);
  ASSERT_EQ(exec->actions.size(), 1u);
  // The event function made the alarm and its event; the calling action is not logged again.
  ASSERT_EQ(fDb.events.size(), 1u);
  EXPECT_EQ(fDb.events[0].alarmIn, 0u);
  EXPECT_EQ(+exec->actions[0].idEvent, 9000u);
  EXPECT_THAT(Tree(18, 280, 1), ElementsAre(TRecAlarmActionReact{5000, 11, 100}));
  EXPECT_THAT(Tree(18, 280, 2), IsEmpty());
  EXPECT_THAT(Tree(27, 280, 2), ElementsAre(TRecAlarmActionReact{5000, 11, 0}));
  EXPECT_TRUE(Links().Get(11, 100, 200, 5000));
  const auto statuses = TakeDispatchAlarmStatuses();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].execName, "Экипаж");
}

TEST_F(ReactAlarmCache, AnOrganisationIsCalledWith1000AndNoCrewEntry) {
  Execs().Add(360, 12, 1, "Организация");
  ASSERT_TRUE(Call(12));
  EXPECT_EQ(fDb.actions.at(0).code, 1000);
  EXPECT_EQ(Alarms().GetAlarmExec(5000, 12)->typeExec, 360);
  EXPECT_THAT(Tree(18, 280, 1), IsEmpty());
  EXPECT_THAT(Tree(27, 360, 2), ElementsAre(TRecAlarmActionReact{5000, 12, 0}));
}

TEST_F(ReactAlarmCache, CallingTheSameExecutorAgainAsksForANewAlarm) {
  Execs().Add(280, 11, 1, "Экипаж");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(11, 5000));
  ASSERT_EQ(fDb.events.size(), 2u);
  EXPECT_EQ(fDb.events[1].alarmIn, 0u);
  EXPECT_EQ(Alarms().GetCount(), 2);
  EXPECT_EQ(Alarms().Get(5000)->execs.size(), 1u);
  EXPECT_EQ(Alarms().Get(5001)->execs.size(), 1u);
}

TEST_F(ReactAlarmCache, ASecondExecutorJoinsTheCachedAlarmWithoutANewEvent) {
  Execs().Add(280, 11, 1, "a");
  Execs().Add(280, 12, 1, "b");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(12, 5000));
  const auto alarm = Alarms().Get(5000);
  ASSERT_EQ(alarm->execs.size(), 2u);
  EXPECT_EQ(fDb.infCalls, 1);
  // The alarm existed: the calling action's event is logged through the event function.
  ASSERT_EQ(fDb.events.size(), 2u);
  EXPECT_EQ(fDb.events[1].alarmIn, 5000u);
  EXPECT_EQ(+fDb.events[1].action, 780);
}

TEST_F(ReactAlarmCache, AnEventThatAnswersACachedAlarmAddsTheExecutorBesideTheOthers) {
  Execs().Add(280, 11, 1, "a");
  Execs().Add(280, 12, 1, "b");
  ASSERT_TRUE(Call(11));
  fDb.reuseAlarm = 5000;
  ASSERT_TRUE(Call(12));
  const auto alarm = Alarms().Get(5000);
  ASSERT_TRUE(alarm);
  ASSERT_EQ(alarm->execs.size(), 2u);
  EXPECT_EQ(+alarm->execs[0].idExec, 11);
  EXPECT_EQ(+alarm->execs[1].idExec, 12);
  EXPECT_TRUE(Links().Get(11, 100, 200, 5000));
  EXPECT_TRUE(Links().Get(12, 100, 200, 5000));
  // The same executor answered with its own alarm is refused rather than doubled.
  fDb.reuseAlarm = 5000;
  EXPECT_FALSE(Call(12));
  EXPECT_EQ(Alarms().Get(5000)->execs.size(), 2u);
}

TEST_F(ReactAlarmCache, AcceptingTwiceGivesANewEntryThenAChangedOne) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  Fresh();
  ASSERT_TRUE(Act(5000, 11, 921));
  EXPECT_THAT(Tree(18, 280, 1), ElementsAre(TRecAlarmActionReact{5000, 11, 100}));
  Fresh();
  ASSERT_TRUE(Act(5000, 11, 921));
  EXPECT_THAT(Tree(18, 280, 1), IsEmpty());
  EXPECT_THAT(Tree(18, 280, 2), ElementsAre(TRecAlarmActionReact{5000, 11, 921}));
}

TEST_F(ReactAlarmCache, ArchivingTheLastExecutorRemovesTheAlarmAndItsLinks) {
  Execs().Add(280, 11, 1, "a");
  Execs().Add(360, 12, 1, "b");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(12, 5000));
  Fresh();
  ASSERT_TRUE(Act(5000, 11, 768));
  EXPECT_THAT(Tree(18, 280, 3), ElementsAre(TRecAlarmActionReact{5000, 11, 100}));
  EXPECT_THAT(Tree(27, 280, 3), ElementsAre(TRecAlarmActionReact{5000, 11, 700}));
  EXPECT_FALSE(Links().Get(11, 100, 200, 5000));
  EXPECT_TRUE(Alarms().Get(5000));
  ASSERT_TRUE(Act(5000, 12, 1014));
  EXPECT_FALSE(Alarms().Get(5000));
  EXPECT_EQ(Alarms().GetCount(), 0);
  EXPECT_EQ(Links().Count(), 0);
}

TEST_F(ReactAlarmCache, AFailedArchiveKeepsTheExecutorAndAnnouncesAChange) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  fDb.archiveOk = false;
  Fresh();
  ASSERT_TRUE(Act(5000, 11, 768));
  EXPECT_TRUE(Alarms().GetAlarmExec(5000, 11));
  EXPECT_THAT(Tree(27, 280, 3), IsEmpty());
  EXPECT_THAT(Tree(27, 280, 2), ElementsAre(TRecAlarmActionReact{5000, 11, 0}));
}

TEST_F(ReactAlarmCache, AFailedActionWriteKeepsTheActionButAnnouncesNothing) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  fDb.actionOk = false;
  Fresh();
  EXPECT_TRUE(Act(5000, 11, 783));
  EXPECT_FALSE(fUpds.at(0).success);
  EXPECT_THAT(fTree, IsEmpty());
  EXPECT_EQ(+Alarms().GetAlarmExec(5000, 11)->actions.back().action, 783);
  EXPECT_EQ(+Links().Get(11, 100, 200, 5000)->state, 0x0400);
}

TEST_F(ReactAlarmCache, AnEventIdIsStoredOnTheRecordedAction) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Act(5000, 11, 783, 2, "прибыл"));
  const auto exec = Alarms().GetAlarmExec(5000, 11);
  EXPECT_EQ(+exec->actions.back().idEvent, 9001u);
  EXPECT_EQ(exec->actions.back().GetComment(), "прибыл");
  EXPECT_EQ(fDb.setEvIds.back(), std::make_pair(2, 9001u));
  EXPECT_EQ(fDb.events.back().anId, 9000u);  // the newest action that carried an event
}

TEST_F(ReactAlarmCache, AnActionOnAnExecutorNotOnTheAlarmLeavesItsElementUnsuccessful) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  Fresh();
  EXPECT_FALSE(Act(5000, 99, 783));
  ASSERT_EQ(fUpds.size(), 1u);
  EXPECT_FALSE(fUpds[0].success);
  EXPECT_EQ(+fUpds[0].idCust, 100);
  Fresh();
  EXPECT_FALSE(Act(6000, 11, 783));
  EXPECT_EQ(+fUpds[0].idCust, -1);
  EXPECT_EQ(+fUpds[0].idDevice, -1);
}

TEST_F(ReactAlarmCache, ClosingWithoutAnAnswerEndsAutomatically) {
  struct TRow {
    const char* name;
    std::uint16_t cachedType;
    bool keepInCache;
    std::vector<std::uint16_t> before;
    std::uint16_t code;
  };
  const std::vector<TRow> rows = {
      {"crew without 921", 280, true, {}, 772},
      {"crew that accepted", 280, true, {921}, 0},
      {"organisation without 1002 or 1003", 360, true, {}, 1019},
      {"organisation that had it delivered", 360, true, {1002}, 0},
      {"uncached executor called as a crew", 280, false, {}, 772},
      {"uncached executor called as an organisation", 360, false, {}, 1019},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    FreeReactCaches();
    CreateReactCaches();
    fDb = {};
    Execs().Add(row.cachedType, 11, 1, "a");
    ASSERT_TRUE(Call(11));
    for (const std::uint16_t code : row.before) Act(5000, 11, code, 3);
    if (!row.keepInCache) {
      bool had = false;
      Execs().Del(11, had);
    }
    fDb.archiveOk = false;
    ASSERT_TRUE(Act(5000, 11, 1012, 3, "", true, 46000.5, 180));
    if (row.code == 0) {
      EXPECT_THAT(fDb.autoEnds, IsEmpty());
      continue;
    }
    ASSERT_EQ(fDb.autoEnds.size(), 1u);
    EXPECT_EQ(fDb.autoEnds[0].code, row.code);
    EXPECT_EQ(+fDb.autoEnds[0].idAlarm, 5000u);
    EXPECT_DOUBLE_EQ(fDb.autoEnds[0].dt, 46000.5 + 180.0 / 1440);
  }
}

TEST_F(ReactAlarmCache, MassActionNeedsACardOrDevice) {
  std::uint32_t event = 0;
  EXPECT_FALSE(Mass(0, -1, 783, event, true, true));
  EXPECT_FALSE(Mass(-5, 0, 783, event, true, true));
  EXPECT_THAT(fUpds, IsEmpty());
}

TEST_F(ReactAlarmCache, MassActionSharesTheFirstEventAmongTheWantedExecutors) {
  Execs().Add(280, 11, 1, "a");
  Execs().Add(280, 12, 1, "b");
  Execs().Add(280, 13, 1, "c");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(12, 5000));
  ASSERT_TRUE(Call(13, 0, 101));  // another card
  Fresh();
  std::uint32_t event = 0;
  ASSERT_TRUE(Mass(100, 200, 783, event, false, true));
  EXPECT_NE(event, 0u);
  EXPECT_EQ(+Alarms().GetAlarmExec(5000, 11)->actions.back().idEvent, event);
  EXPECT_EQ(+Alarms().GetAlarmExec(5000, 12)->actions.back().idEvent, event);
  EXPECT_EQ(+Alarms().GetAlarmExec(5001, 13)->actions.back().action, 780);
  ASSERT_EQ(fUpds.size(), 2u);
  EXPECT_TRUE(fUpds[0].success);
  EXPECT_TRUE(fUpds[1].success);
}

TEST_F(ReactAlarmCache, AFilteredOutExecutorLeavesATrailingElementOnlyWhenLast) {
  Execs().Add(280, 11, 1, "crew");
  Execs().Add(360, 12, 1, "org");
  ASSERT_TRUE(Call(11));
  ASSERT_TRUE(Call(12, 5000));
  Fresh();
  std::uint32_t event = 0;
  EXPECT_TRUE(Mass(100, 200, 783, event, false, true));
  ASSERT_EQ(fUpds.size(), 2u);
  EXPECT_TRUE(fUpds[0].success);
  EXPECT_FALSE(fUpds[1].success);
  EXPECT_EQ(fUpds[1].actionPacket, aptEdit);
  EXPECT_EQ(+fUpds[1].idCust, 100);
  Fresh();
  event = 0;
  EXPECT_TRUE(Mass(100, 200, 1003, event, true, false));
  ASSERT_EQ(fUpds.size(), 1u);
  EXPECT_TRUE(fUpds[0].success);
  EXPECT_EQ(+fUpds[0].exec.idExec, 12);
}

TEST_F(ReactAlarmCache, MassActionOnAMobileObjectTakesOnlyItsDevice) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11, 0, kMobileObjectCard, 300));
  ASSERT_TRUE(Call(11, 0, kMobileObjectCard, 301));
  Fresh();
  std::uint32_t event = 0;
  ASSERT_TRUE(Mass(kMobileObjectCard, 301, 783, event, false, true));
  ASSERT_EQ(fUpds.size(), 1u);
  EXPECT_EQ(+fUpds[0].idAlarm, 5001u);
}

TEST_F(ReactAlarmCache, BothCardAndDeviceNegativeIsRefusedWithItsLine) {
  CacheReactLogOn = true;
  EXPECT_FALSE(Call(11, 0, -1, -2));
  EXPECT_EQ(Alarms().GetCount(), 0);
  EXPECT_THAT(fDb.events, IsEmpty());
  EXPECT_THAT(CacheLog(),
              HasSubstr("Ошибка создания тревоги реагирования для карточки с idCust = -1, idDevice = -2"));
}

TEST_F(ReactAlarmCache, AFailedAlarmCreationStoresNothing) {
  CacheReactLogOn = true;
  Execs().Add(280, 11, 1, "a");
  const TAlarmreactEventFunc refuse = [](std::uint32_t&, std::int32_t, std::int32_t, std::int32_t, std::uint16_t,
                                         std::int32_t, const std::string&, std::uint32_t&, bool,
                                         std::uint32_t) { return false; };
  EXPECT_FALSE(Alarms().Add(fTree, fUpds, fDb.Add(), fDb.Action(), fDb.Archive(), refuse, fDb.Inf(), fDb.SetEvId(),
                            0, 0, 0, 0, 100, 11, 7, 200, 0));
  EXPECT_EQ(Alarms().GetCount(), 0);
  EXPECT_THAT(CacheLog(), HasSubstr("Ошибка создания тревоги для карточки с idCust = 100"));
}

TEST_F(ReactAlarmCache, AFailedAlarmRowKeepsTheExecutorWithoutAnUpdate) {
  Execs().Add(280, 11, 1, "a");
  fDb.addOk = false;
  EXPECT_TRUE(Call(11));
  EXPECT_THAT(fUpds, IsEmpty());
  const auto exec = Alarms().GetAlarmExec(5000, 11);
  ASSERT_TRUE(exec);
  EXPECT_THAT(exec->actions, IsEmpty());
}

TEST_F(ReactAlarmCache, AlarmCapacityEndsAtItsLimit) {
  fDb.addOk = false;  // only the cache's own work
  std::int32_t stored = 0;
  for (std::uint32_t id = 1; id <= TKrnCacheAlarmreact::kMaxCapacity; ++id) {
    if (!Call(11, id)) break;
    ++stored;
  }
  EXPECT_EQ(stored, TKrnCacheAlarmreact::kMaxCapacity - 1);
  EXPECT_EQ(Alarms().GetCount(), stored);
  EXPECT_FALSE(Call(11, 999999));
  EXPECT_FALSE(Alarms().Get(999999));
  EXPECT_TRUE(Call(12, 1));  // a cached alarm takes another executor
}

TEST_F(ReactAlarmCache, ErrorsOfACallbackAreLoggedWithTheCyrillicPlace) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  const testing::LogSince errors(testing::ErrorLogPath());
  const TAlarmreactDBFunc_Action failing = [](std::uint32_t, std::int32_t, std::int32_t, TDateTime, std::int32_t,
                                              std::uint16_t, const std::string&, std::int32_t&) -> bool {
    throw std::runtime_error("связь потеряна");
  };
  EXPECT_FALSE(Alarms().SetAction(fTree, fUpds, failing, fDb.Archive(), fDb.Event(), 46000.5, fDb.SetEvId(), 5000, 0,
                                  11, 783, {}, 7, "к", 0, 2));
  EXPECT_THAT(errors.Text(), HasSubstr("TKrnCacheAlarmreact._SetAction(idAlarm = 5000; idExe\xD1\x81 = 11; "
                                       "action = 783; comment = \"к\"): связь потеряна"));
  // The lock was released: the next action goes through.
  EXPECT_TRUE(Act(5000, 11, 783));
}

TEST_F(ReactAlarmCache, ACallbackThatEntersTheCacheAgainIsRefusedNotHung) {
  Execs().Add(280, 11, 1, "a");
  ASSERT_TRUE(Call(11));
  const testing::LogSince errors(testing::ErrorLogPath());
  const TAlarmreactDBFunc_Action reentering = [this](std::uint32_t, std::int32_t, std::int32_t, TDateTime,
                                                     std::int32_t, std::uint16_t, const std::string&,
                                                     std::int32_t&) { return Act(5000, 11, 760); };
  // The inner call fails, so the write counts as not done.
  EXPECT_TRUE(Alarms().SetAction(fTree, fUpds, reentering, fDb.Archive(), fDb.Event(), 46000.5, fDb.SetEvId(),
                                 5000, 0, 11, 783, {}, 7, "", 0, 2));
  EXPECT_FALSE(fUpds.back().success);
  EXPECT_THAT(errors.Text(), HasSubstr("write requested while this thread holds the lock"));
}

}  // namespace
}  // namespace qardoa::krn
