#include "kernel/alarms/event_tape.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kernel/alarms/tests/tables_fixture.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/requests/rights_model.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Ev;
using ::testing::HasSubstr;

std::vector<std::uint32_t> Ids(const TEventSelection& Events) {
  std::vector<std::uint32_t> ids;
  for (const TEventRec& e : Events) ids.push_back(std::uint32_t{e.id});
  return ids;
}

class EventTape : public testing::TablesTest {
 protected:
  // The card's (typeQuery 0) or device's (2) events in the order of its index.
  std::vector<std::uint32_t> ByKey(std::int32_t Id, std::int32_t TypeQuery) {
    TEventSelection set;
    tape.GetLatestEventNumber(Id, 0, set, TypeQuery, 0, 0, 0, 0, {}, 0);
    return Ids(set);
  }

  TkrnLocalEventsTable tape;
};

TEST_F(EventTape, DuplicateIdAnswersTwoWithTheStoredRecord) {
  TEventRec first = Ev(5, 1, 2);
  SetEventRecAddInfo(first, "первое");
  ASSERT_EQ(tape.AddEvent(first), 1);
  TEventRec again = Ev(5, 9, 9);
  SetEventRecAddInfo(again, "второе");
  TEventRec stored{};
  EXPECT_EQ(tape.AddEvent(again, &stored), 2);
  EXPECT_EQ(GetEventRecAddInfo(stored), "первое");
  EXPECT_EQ(stored.obj_id, 1);
  EXPECT_EQ(tape.EventsTapeCount(), 1);
  EXPECT_EQ(GetEventRecAddInfo(*tape.GetEventById(5)), "первое");
}

TEST_F(EventTape, LowerIdLandsAtItsPlaceInAllThreeIndexes) {
  ASSERT_EQ(tape.AddEvent(Ev(10, 1, 2)), 1);
  ASSERT_EQ(tape.AddEvent(Ev(30, 1, 2)), 1);
  ASSERT_EQ(tape.AddEvent(Ev(40, 3, 2)), 1);
  ASSERT_EQ(tape.AddEvent(Ev(20, 1, 2)), 1);
  TEventSelection all;
  tape.GetEventRangeByIds(1, 100, all);
  EXPECT_THAT(Ids(all), ElementsAre(10, 20, 30, 40));
  EXPECT_THAT(ByKey(2, 0), ElementsAre(10, 20, 30, 40));
  EXPECT_THAT(ByKey(1, 2), ElementsAre(10, 20, 30));
  EXPECT_THAT(ByKey(3, 2), ElementsAre(40));
  EXPECT_EQ(tape.EventsTapeCount(), 4);
  // A duplicate below the newest id is found by search, not appended.
  EXPECT_EQ(tape.AddEvent(Ev(20, 7, 7)), 2);
  EXPECT_EQ(tape.EventsTapeCount(), 4);
}

TEST_F(EventTape, MarksFollowTheAddedIds) {
  tape.AddEvent(Ev(100, 1, 1));
  EXPECT_EQ(MaxEventId.load(), 100U);
  EXPECT_EQ(MaxVisibleEventId.load(), 100U);
  tape.AddEvent(Ev(101, 1, 1, 1, 45000.5, InternalEventMsgId));
  EXPECT_EQ(MaxEventId.load(), 101U);
  EXPECT_EQ(MaxVisibleEventId.load(), 100U);
  tape.AddEvent(Ev(50, 1, 1));
  EXPECT_EQ(MaxEventId.load(), 101U);
  EXPECT_EQ(MaxVisibleEventId.load(), 100U);
  std::uint32_t newest = 0;
  EXPECT_EQ(tape.GetLocEventsTapeParams(newest), 3);
  EXPECT_EQ(newest, 101U);
}

TEST_F(EventTape, FullTapeIsClearedByTheNextAdd) {
  const testing::LogSince appLog(testing::AppLogPath());
  {
    const TEventTapeWriteBatch batch(tape);
    // Devices and cards rise with the ids, so every index appends (no tail moves).
    for (std::uint32_t id = 1; id <= TkrnLocalEventsTable::kClearAt; ++id) {
      const auto key = static_cast<std::int32_t>(1 + id / 200000);
      ASSERT_EQ(tape.events_AddEvent(batch, Ev(id + 1000, key, key)), 1);
    }
  }
  EXPECT_EQ(tape.EventsTapeCount(), TkrnLocalEventsTable::kClearAt);
  EXPECT_EQ(tape.PagesAllocated(), TkrnLocalEventsTable::kPoolPages);
  EXPECT_FALSE(tape.EventsCacheIsInvalidated());
  // A selection taken before the clearing keeps its own events.
  const std::vector<std::int32_t> card3{3};
  const TEventSelection before = tape.GetEvents(
      false, 0, 0, TkrnLocalEventsTable::TIdxType::idxCust, &card3, nullptr, 0, 1, 5);
  ASSERT_EQ(before.size(), 5U);
  const TEventSelection kept = before;

  ASSERT_EQ(tape.AddEvent(Ev(77, 3, 3)), 1);
  EXPECT_EQ(tape.EventsTapeCount(), 1);
  EXPECT_TRUE(tape.EventsCacheIsInvalidated());
  EXPECT_EQ(MaxVisibleEventId.load(), 77U);
  EXPECT_EQ(MaxEventId.load(), 1000U + TkrnLocalEventsTable::kClearAt);
  EXPECT_FALSE(tape.GetEventById(1001).has_value());
  EXPECT_EQ(std::int32_t{tape.GetEventById(77)->obj_id}, 3);
  EXPECT_EQ(tape.CurrentPage(), 0);
  EXPECT_EQ(tape.PagesAllocated(), TkrnLocalEventsTable::kPoolPages);
  EXPECT_EQ(Ids(before), Ids(kept));
  EXPECT_THAT(appLog.Text(), HasSubstr("Кэш ленты событий заполнен. Очищаем..."));
  EXPECT_THAT(appLog.Text(), HasSubstr("Очистили кэш ленты событий..."));
}

TEST_F(EventTape, LocalEventIdsJumpAtTheReservedValue) {
  ASSERT_TRUE(InitLocalEventsTable());
  EXPECT_EQ(GetLocalNextEventId(), 0U);
  SetLocalEventIdBlock(100, 102);
  EXPECT_EQ(GetLocalNextEventId(), 100U);
  EXPECT_EQ(GetLocalNextEventId(), 101U);
  EXPECT_EQ(GetLocalNextEventId(), 118U);
  EXPECT_EQ(GetLocalNextEventId(), 119U);
  FreeLocalEventsTable();
  EXPECT_EQ(LocalEventsTable(), nullptr);
  EXPECT_EQ(GetLocalNextEventId(), 0U);
}

class EventPages : public EventTape {
 protected:
  // Card 7: ids 1..40, code 1 on odd ids and 2 on even ones, a minute apart; card 8 and
  // device 5 hold a few others in between.
  void SetUp() override {
    EventTape::SetUp();
    for (std::uint32_t id = 1; id <= 40; ++id) {
      tape.AddEvent(Ev(id, 4, 7, id % 2 == 1 ? 1 : 2, 45000.0 + id / 1440.0));
    }
    for (std::uint32_t id = 41; id <= 45; ++id) tape.AddEvent(Ev(id, 5, 8, 1));
  }
  TEventSelection Page(bool Forward, std::int32_t PageNo, std::int32_t Limit,
                       std::uint32_t StartId = 0, TDateTime Dt1 = 0, TDateTime Dt2 = 0) {
    return tape.GetEvents(Forward, Dt1, Dt2, TkrnLocalEventsTable::TIdxType::idxCust, &card7,
                          &code1, StartId, PageNo, Limit);
  }

  std::vector<std::int32_t> card7{7};
  std::vector<std::int32_t> code1{1};
};

TEST_F(EventPages, BackwardSecondPageOfOneCard) {
  // Passing events of card 7, newest first: 39, 37, …; the 11th to 20th are 19 … 1.
  EXPECT_THAT(Ids(Page(false, 2, 10)), ElementsAre(1, 3, 5, 7, 9, 11, 13, 15, 17, 19));
  EXPECT_THAT(Ids(Page(false, 1, 3)), ElementsAre(35, 37, 39));
}

TEST_F(EventPages, ForwardWalkOfOneCardStartsAtItsOldest) {
  EXPECT_THAT(Ids(Page(true, 1, 4)), ElementsAre(1, 3, 5, 7));
  EXPECT_THAT(Ids(Page(true, 2, 4)), ElementsAre(9, 11, 13, 15));
}

TEST_F(EventPages, StartIdAndDatesBoundTheWalk) {
  EXPECT_THAT(Ids(Page(true, 1, 3, 30)), ElementsAre(31, 33, 35));
  EXPECT_THAT(Ids(Page(false, 1, 3, 30)), ElementsAre(25, 27, 29));
  // Backward, dt1 is the later bound.
  EXPECT_THAT(Ids(Page(false, 1, 10, 0, 45000.0 + 9.5 / 1440.0, 45000.0 + 4.5 / 1440.0)),
              ElementsAre(5, 7, 9));
  EXPECT_THAT(Ids(Page(true, 1, 10, 0, 45000.0 + 4.5 / 1440.0, 45000.0 + 9.5 / 1440.0)),
              ElementsAre(5, 7, 9));
}

TEST_F(EventPages, WalkSourceMustFitTheIdFilter) {
  using T = TkrnLocalEventsTable::TIdxType;
  EXPECT_TRUE(tape.GetEvents(false, 0, 0, T::idxNone, &card7, nullptr, 0, 1, 10).empty());
  EXPECT_TRUE(tape.GetEvents(false, 0, 0, T::idxCust, nullptr, nullptr, 0, 1, 10).empty());
  EXPECT_TRUE(tape.GetEvents(false, 0, 0, T::idxCust, &card7, nullptr, 0, 1, 0).empty());
  EXPECT_THAT(Ids(tape.GetEvents(false, 0, 0, T::idxNone, nullptr, nullptr, 0, 1, 3)),
              ElementsAre(43, 44, 45));
  const std::vector<std::int32_t> device5{5};
  EXPECT_THAT(Ids(tape.GetEvents(true, 0, 0, T::idxObj, &device5, nullptr, 0, 0, 2)),
              ElementsAre(41, 42));
  // Several cards: each walk merged by id, then cut to the limit.
  const std::vector<std::int32_t> both{8, 7};
  EXPECT_THAT(Ids(tape.GetEvents(false, 0, 0, T::idxCust, &both, nullptr, 0, 1, 3)),
              ElementsAre(38, 39, 40));
}

// Grants view on card 3 only.
class CardThreeRights : public TRightUsers {
 public:
  bool CheckRight(std::int32_t UserId, std::int32_t AppCode, std::int32_t, std::int32_t CustId,
                  std::uint8_t Operation) override {
    calls.push_back(UserId * 1000 + AppCode);
    return Operation == 1 && CustId == 3;
  }
  std::vector<std::int32_t> calls;
};

class EventFeed : public EventTape {
 protected:
  void SetUp() override {
    EventTape::SetUp();
    tape.AddEvent(Ev(1, 1, 3));
    tape.AddEvent(Ev(2, 1, 4));
    TEventRec everyone = Ev(3, 1, 4);
    everyone.ev_class = 0x10000;
    tape.AddEvent(everyone);
    tape.AddEvent(Ev(4, -1, -1));
    tape.AddEvent(Ev(5, 2, 4));
    tape.AddEvent(Ev(6, 2, 3));
  }
  void TearDown() override {
    KrnUsersRights.store(nullptr);
    EventTape::TearDown();
  }
};

TEST_F(EventFeed, AllRightsProgramPassesEverything) {
  TEventSelection set;
  std::uint32_t last = 0;
  EXPECT_EQ(tape.GetLatestEvents(0, set, 12, 99, 0, last), 6);
  EXPECT_EQ(last, 6U);
}

TEST_F(EventFeed, WithoutRightsModelOnlyOpenEventsPass) {
  TEventSelection set;
  std::uint32_t last = 0;
  EXPECT_EQ(tape.GetLatestEvents(2, set, 12, 4, 0, last), 2);
  EXPECT_THAT(Ids(set), ElementsAre(3, 4));
  EXPECT_EQ(last, 6U);  // raised past the filtered ones
}

TEST_F(EventFeed, RightsModelDecidesTheRest) {
  auto rights = std::make_shared<CardThreeRights>();
  KrnUsersRights.store(rights);
  TEventSelection set;
  std::uint32_t last = 0;
  EXPECT_EQ(tape.GetLatestEvents(0, set, 12, 4, 0, last), 4);
  EXPECT_THAT(Ids(set), ElementsAre(1, 3, 4, 6));
  EXPECT_EQ(rights->calls.front(), 12004);
  // The newest three that pass, oldest first.
  last = 0;
  EXPECT_EQ(tape.GetLatestEvents(0, set, 12, 4, 3, last), 3);
  EXPECT_THAT(Ids(set), ElementsAre(3, 4, 6));
  EXPECT_EQ(last, 6U);
  // After the newest id nothing is left.
  EXPECT_EQ(tape.GetLatestEvents(6, set, 12, 4, 0, last), 0);
}

TEST_F(EventTape, LatestEventNumberFilters) {
  tape.AddEvent(Ev(1, 9, 3, 287));  // code with history filter bit 0
  tape.AddEvent(Ev(2, 9, 3, 10, 45001.0));
  TEventRec classed = Ev(3, 9, 3, 11, 45002.0);
  classed.ev_class = 0x30;
  tape.AddEvent(classed);
  tape.AddEvent(Ev(4, 9, 3, 12, 45003.0));
  const std::vector<TKrnCodeValue> shortList = {{10, 0}, {11, 1}, {12, 2}};
  struct Case {
    std::int32_t id, number, typeQuery, filter;
    TDateTime start, end;
    std::int32_t shortHistory, reqApp;
    std::vector<std::uint32_t> ids;
  };
  const std::vector<Case> cases = {
      {3, 0, 0, 0, 0, 0, 0, 4, {1, 2, 3, 4}},
      {3, 2, 0, 0, 0, 0, 0, 4, {3, 4}},
      {3, 0, 0, 1, 0, 0, 0, 4, {2, 3, 4}},           // 287 filtered out by bit 0
      {3, 0, 0, 0, 0, 0, 1, 4, {2, 4}},              // short history of a workstation (bit 1)
      {3, 0, 0, 0, 0, 0, 1, 12, {2, 3}},             // short history of kind 12 (bit 2)
      {3, 0, 0, 0, 0, 0, 2, 4, {}},                  // other values take nothing
      {3, 0, 1, 0, 45001.0, 45002.0, 0, 4, {2, 3}},  // period
      {9, 0, 2, 0, 0, 0, 2, 4, {1, 2, 3, 4}},        // device, filter 0: short flag unread
      {9, 0, 2, 0x10, 0, 0, 0, 4, {3}},              // device: class bits
      {9, 0, 2, 0x10, 0, 0, 2, 4, {}},
      {9, 0, 3, 0, 45002.5, 45004.0, 0, 4, {4}},
      {4, 0, 0, 0, 0, 0, 0, 4, {}},
      {3, 0, 4, 0, 0, 0, 0, 4, {}},
  };
  for (const Case& c : cases) {
    TEventSelection set;
    const std::int32_t n =
        tape.GetLatestEventNumber(c.id, c.number, set, c.typeQuery, c.filter, c.start, c.end,
                                  c.shortHistory, shortList, c.reqApp);
    EXPECT_THAT(Ids(set), ElementsAreArray(c.ids)) << c.id << "/" << c.typeQuery << "/" << c.filter;
    EXPECT_EQ(n, static_cast<std::int32_t>(c.ids.size()));
  }
}

TEST_F(EventTape, LatestEventNumberOfACardWithOneEvent) {
  tape.AddEvent(Ev(8, 1, 6));
  tape.AddEvent(Ev(9, 1, 5));
  TEventSelection set;
  EXPECT_EQ(tape.GetLatestEventNumber(6, 0, set, 0, 0, 0, 0, 0, {}, 4), 1);
  EXPECT_THAT(Ids(set), ElementsAre(8));
}

TEST_F(EventTape, CardLookups) {
  tape.AddEvent(Ev(3, 1, 6));
  tape.AddEvent(Ev(9, 1, 5));
  tape.AddEvent(Ev(7, 1, 6));
  tape.AddEvent(Ev(2, 1, 4));
  EXPECT_EQ(std::uint32_t{tape.GetLastEventByCustId(6)->id}, 7U);
  EXPECT_FALSE(tape.GetLastEventByCustId(8).has_value());
  EXPECT_EQ(tape.GetCacheCustEventCount(6), 2);
  EXPECT_EQ(tape.GetCacheCustEventCount(8), 0);
}

TEST_F(EventTape, KeyHolderAndRangeQueries) {
  for (std::uint32_t id = 1; id <= 6; ++id) {
    TEventRec e = Ev(id, 1, 1, id == 4 ? 51 : static_cast<std::int32_t>(id));
    e.XO_id = id == 5 ? 3 : 2;
    tape.AddEvent(e);
  }
  TEventSelection set;
  EXPECT_EQ(tape.GetLatestEventNumberByXOId(2, 2, set, 0), 2);
  EXPECT_THAT(Ids(set), ElementsAre(1, 2));
  tape.GetLatestEventNumberByXOId(2, 10, set, 0);
  EXPECT_THAT(Ids(set), ElementsAre(1, 2, 3, 6));  // code 51 is not a key-holder event
  EXPECT_EQ(tape.GetLatestEventNumberByXOId(0, 10, set, 0), 0);
  EXPECT_EQ(tape.GetLatestEventNumberByXOId(2, 0, set, 0), 0);

  tape.GetEventRangeByIds(2, 4, set);
  EXPECT_THAT(Ids(set), ElementsAre(2, 3, 4));
  EXPECT_EQ(tape.GetEventRangeByIds(0, 4, set), 0);
  EXPECT_EQ(tape.GetEventRangeByIds(4, 2, set), 0);
  EXPECT_EQ(tape.GetEventRangeByIds(5, 100, set), 2);
}

TEST_F(EventTape, ArmedNotLessThan) {
  const TDateTime now = 45100.5;
  KrnSetManualClock(now);
  const TDateTime hour = 1.0 / 24;
  // card, events (code, hours ago) oldest first, duration, answer
  struct Case {
    std::int32_t card;
    std::vector<std::pair<std::int32_t, double>> events;
    std::int32_t duration;
    bool armed;
  };
  const std::vector<Case> cases = {
      {1, {{309, 5}, {316, 3}, {1, 0.5}}, 2, true},   // arming older than 2 h
      {2, {{316, 5}, {309, 3}, {316, 1}}, 2, false},  // newest arming 1 h old
      {3, {{316, 1.5}, {316, 1}}, 2, false},          // young armings, then the tape ends
      {4, {{1, 4}, {1, 1}}, 2, true},                 // entries seen, no arming counted
      {5, {{316, 1}, {309, 0.5}}, 2, true},           // a disarming first ends the walk
      {6, {}, 2, false},
  };
  std::uint32_t id = 1;
  for (const Case& c : cases) {
    for (const auto& [code, ago] : c.events)
      tape.AddEvent(Ev(id++, 1, c.card, code, now - ago * hour));
  }
  for (const Case& c : cases)
    EXPECT_EQ(tape.IsArmedNotLessThan(c.card, c.duration), c.armed) << c.card;
}

TEST_F(EventTape, UpdateMemInfoAndDebugDump) {
  tape.AddEvent(Ev(12, 3, 4));
  EXPECT_FALSE(tape.updateEvents(12, "новый текст"));
  EXPECT_EQ(GetEventRecAddInfo(*tape.GetEventById(12)), "новый текст");
  std::int64_t total = 0;
  EXPECT_EQ(tape.GetMemInfo(total),
            "Событий: 1 из 524288,Страниц 1 из 64, Всего памяти(Страницы+3 индекса) 13443072");
  EXPECT_EQ(total, 13443072);

  const TDateTime at = Now();
  KrnSetManualClock(at);
  tape.SaveDebugInfoToFile("снимок");
  const std::string file =
      GetDatedLogFileName("EventCache" + DateTimeToFileStamp(true, at), "log", -1);
  ASSERT_FALSE(file.empty());
  const std::string text = test::ReadFile(file);
  EXPECT_THAT(text, HasSubstr("снимок\r\n********* Главная таблица **************\r\nId=00000012 "
                              "Oid=00000003 Cid=00000004 Ptr=$"));
  EXPECT_THAT(text, HasSubstr("********* Индекс по карточке ***********\r\nId=00000012"));
}

TEST(EventLists, MergeSortsByIdAndFinds) {
  TEventSelection a = {testing::Ev(5, 0, 0), testing::Ev(2, 0, 0)};
  const TEventSelection b = {testing::Ev(0xFFFFFFF0U, 0, 0), testing::Ev(3, 0, 0)};
  EXPECT_TRUE(MergeEventLists(a, b));
  EXPECT_THAT(Ids(a), ElementsAre(2, 3, 5, 0xFFFFFFF0U));
  EXPECT_TRUE(FindEventRecById(3, a));
  EXPECT_FALSE(FindEventRecById(4, a));
  TEventSelection empty;
  EXPECT_FALSE(MergeEventLists(empty, {}));
}

TEST(EventRecord, AddInfoIsCutToItsField) {
  TEventRec e{};
  SetEventRecAddInfo(e, std::string(70, 'x'));
  EXPECT_EQ(GetEventRecAddInfo(e), std::string(64, 'x'));
}

}  // namespace
}  // namespace qardoa::krn
