#include "kernel/feeds/event_feed_sends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr double kMs = 1.0 / 86400000.0;
constexpr std::int32_t kCardA = 11;
constexpr std::int32_t kCardB = 12;

class LiveFeed : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    ReadyForFeed(dm);
    fRights->Allow(kCardA);
    for (std::uint32_t id = 1; id <= 6; ++id) Tape(TapeEvent(id, id % 2 == 1 ? kCardA : kCardB));
  }
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "feedthr"};
};

struct TGateCase {
  const char* Name;
  std::function<void(TDM_44&)> Prepare;
  std::int32_t progType;
  std::int32_t cntEvent;
};

TEST_F(LiveFeed, EachGateStopsThePassBeforeAnythingMoves) {
  const TGateCase cases[] = {
      {"events off", [](TDM_44& D) { D.fEventsEnable = false; }, 4, 0},
      {"updating", [](TDM_44& D) { D.FUpdating = true; }, 4, 0},
      {"never fed, negative count", [](TDM_44&) {}, 4, -1},
      {"no operator", [](TDM_44& D) { D.US_Op_id = 0; }, 4, 0},
      {"bad program", [](TDM_44&) {}, -3, 0},
      {"database access cleared", [](TDM_44&) { KrnThreadsDBAllowed.store(false); }, 4, 0},
  };
  for (const TGateCase& c : cases) {
    TDM_44 module{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "gate"};
    ReadyForFeed(module);
    KrnThreadsDBAllowed.store(true);
    c.Prepare(module);
    const bool updating = module.FUpdating;
    xSendAllAnotherEvent32(module, 5, c.progType, c.cntEvent, true);
    EXPECT_THAT(fSender.Take(), IsEmpty()) << c.Name;
    EXPECT_EQ(module.fLastEventId, 0u) << c.Name;
    EXPECT_EQ(module.LastEventSend, 0.0) << c.Name;
    EXPECT_EQ(module.FUpdating, updating) << c.Name;
  }
  KrnThreadsDBAllowed.store(true);
}

TEST_F(LiveFeed, FirstPassSendsTheVisibleTapeOldestFirstAndCoversEveryExaminedId) {
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, crrEvents21);
  EXPECT_EQ(pushed[0].Link, 5u);
  EXPECT_EQ(pushed[0].EndXML, "");
  EXPECT_EQ(pushed[0].Bytes.size(), 3u * 1324u);
  EXPECT_THAT(RecordIds(pushed[0].Bytes), ElementsAre(1u, 3u, 5u));
  EXPECT_EQ(Records(pushed[0].Bytes)[0].ID_CUST + 0, kCardA);
  EXPECT_EQ(dm.fLastEventId, 6u);
  EXPECT_EQ(dm.LastEventSend, fNow);
  EXPECT_FALSE(dm.FUpdating);

  // Rights widen to B: B's earlier events were examined and never come back.
  fRights->Allow(kCardB);
  fNow += 1000 * kMs;
  Tape(TapeEvent(7, kCardB));
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  const std::vector<TPushed> next = fSender.Take();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_THAT(RecordIds(next[0].Bytes), ElementsAre(7u));
}

TEST_F(LiveFeed, AFirstFeedWithACountSendsTheNewestVisibleOnes) {
  fRights->Allow(kCardB);
  xSendAllAnotherEvent32(dm, 5, 4, 4, true);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_THAT(RecordIds(pushed[0].Bytes), ElementsAre(3u, 4u, 5u, 6u));
  EXPECT_EQ(dm.fLastEventId, 6u);
}

TEST_F(LiveFeed, TheTimerRequestWaitsASecondFromTheLastCompletePass) {
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  fSender.Take();
  const TDateTime last = dm.LastEventSend;
  Tape(TapeEvent(7, kCardA));
  fNow = last + 999 * kMs;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);  // 1280
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_EQ(dm.LastEventSend, last);
  xSendAllAnotherEvent32(dm, 5, 4, 0, false);  // 1312 is served at once
  EXPECT_EQ(fSender.Take().size(), 1u);
  Tape(TapeEvent(8, kCardA));
  fNow = dm.LastEventSend + 1000 * kMs;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_EQ(fSender.Take().size(), 1u);
}

TEST_F(LiveFeed, NothingNewerMovesOnlyTheTimeOfThePass) {
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  fSender.Take();
  fNow += 2000 * kMs;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_EQ(dm.fLastEventId, 6u);
  EXPECT_EQ(dm.LastEventSend, fNow);
}

TEST_F(LiveFeed, ARecordWhoseFillFailsIsLeftOut) {
  TFeedEnvironment env;
  env.FillEventRec = [](TDM_44& DM, const TEventRec& ER, TEventFullInfoRecord& EER, const std::string& Caller) {
    return ER.id != 3 && DM.xFillInFullEventRec(ER, EER, Caller);
  };
  InstallEnvironment(std::move(env));
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_THAT(RecordIds(pushed[0].Bytes), ElementsAre(1u, 5u));
  EXPECT_EQ(dm.fLastEventId, 6u);
}

TEST_F(LiveFeed, AnErrorIsLoggedWithTheRequestedSizeAndLeavesTheLastPassTime) {
  TFeedEnvironment env;
  env.FillEventRec = [](TDM_44&, const TEventRec&, TEventFullInfoRecord&, const std::string&) -> bool {
    throw std::runtime_error("fill broke");
  };
  InstallEnvironment(std::move(env));
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_FALSE(dm.FUpdating);
  EXPECT_EQ(dm.LastEventSend, 0.0);
  EXPECT_THAT(ErrLogText(), HasSubstr("Трэд(feedthr) Функция(TDM_44.xSendAllAnotherEvent32){MemReq=3972} Ошибка:"));
  EXPECT_THAT(ErrLogText(), HasSubstr("fill broke"));
}

TEST_F(LiveFeed, ABatchTheSenderRefusesIsOfferedAgain) {
  fSender.Accepts = false;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_EQ(dm.fLastEventId, 0u);
  fSender.Accepts = true;
  fNow += 1000 * kMs;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_THAT(RecordIds(pushed[0].Bytes), ElementsAre(1u, 3u, 5u));
}

TEST_F(LiveFeed, WithoutASenderTheEventsAreNotOfferedAgain) {
  fSender.Exists = false;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_EQ(dm.fLastEventId, 6u);
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

TEST_F(LiveFeed, TheSendBufferOnlyGrows) {
  fRights->Allow(kCardB);
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_EQ(dm.fTMS.size(), 6u * 1324u);
  Tape(TapeEvent(7, kCardA));
  fNow += 1000 * kMs;
  xSendAllAnotherEvent32(dm, 5, 4, 0, true);
  EXPECT_EQ(dm.fTMS.size(), 6u * 1324u);
  EXPECT_EQ(fSender.Take().back().Bytes.size(), 1324u);
}

}  // namespace
}  // namespace qardoa::krn::testing

namespace qardoa::krn::testing {
namespace {

class DatabaseFeeds : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    dm = Module("dbfeed");
    ReadyForFeed(*dm);
    dm->fLastEventId = 1;
  }
  void TearDown() override {
    dm.reset();
    FeedsTest::TearDown();
  }
  void Generator(std::int64_t Value) { ExecSql("set generator EVENTS_GEN to " + std::to_string(Value)); }
  std::unique_ptr<TDM_44> dm;
};

TEST_F(DatabaseFeeds, TheRecordFormSendsTheTableFromTheLastIdOn) {
  for (std::uint32_t id = 1; id <= 4; ++id) DbEvent(id, 11, 100 + static_cast<std::int32_t>(id));
  Generator(4);
  xSendAllAnotherEvent22(*dm, 5);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, crrSendHistory2);
  EXPECT_EQ(pushed[0].EndXML, "<EventTape2End/>");
  EXPECT_THAT(RecordIds(pushed[0].Bytes), ElementsAre(2u, 3u, 4u));
  EXPECT_EQ(Records(pushed[0].Bytes)[2].CODE + 0, 104);
  EXPECT_EQ(dm->fLastEventId, 4u);
  EXPECT_EQ(dm->LastEventSend, fNow);
  EXPECT_FALSE(dm->FUpdating);
  EXPECT_FALSE(dm->xROQuery.Active());
  // The generator at the last sent id: nothing to do.
  fNow += 2000 * kMs;
  xSendAllAnotherEvent22(*dm, 5);
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

TEST_F(DatabaseFeeds, TheRecordFormReachesBackNoFurtherThanTheViewingDepth) {
  for (std::uint32_t id = 1; id <= 6; ++id) DbEvent(id, 11);
  Generator(6);
  dm->fEventsViewCount = 2;
  xSendAllAnotherEvent22(*dm, 5);
  EXPECT_THAT(RecordIds(fSender.Take().at(0).Bytes), ElementsAre(5u, 6u));
}

TEST_F(DatabaseFeeds, TheXmlFormEscapesItsTexts) {
  DbEvent(2, 11, 100, 0, "a<b>");
  DbEvent(3, -1, 101);
  Generator(3);
  xSendAllAnotherEvent3(*dm, 5);
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, crrEvents);
  EXPECT_EQ(pushed[0].EndXML, "<EVENTSEND/>");
  const std::string& xml = pushed[0].Bytes;
  EXPECT_EQ(xml.rfind("<event><event2><EventId>2</EventId><dt>", 0), 0u);
  EXPECT_THAT(xml, HasSubstr("<addinfo>a&#060;b&#062;</addinfo>"));
  EXPECT_THAT(xml, HasSubstr("<EventId>3</EventId>"));
  EXPECT_THAT(xml, HasSubstr("<custnum></custnum>"));
  EXPECT_THAT(xml, HasSubstr("<Id_Cust>-1</Id_Cust></event2></event>"));
  EXPECT_EQ(dm->fLastEventId, 3u);
}

TEST_F(DatabaseFeeds, ArmedTimeLoadsTheCardOnlyWhenTheTapeKnowsTooLittle) {
  for (std::uint32_t id = 1; id <= 3; ++id) {
    DbEvent(100 + id, 21);
    DbEvent(200 + id, 20);
  }
  for (std::uint32_t id = 1; id <= 10; ++id) Tape(TapeEvent(id, 20));
  xIsArmedNotLessThan(*dm, 20, 1);
  EXPECT_EQ(LocalEventsTable()->GetCacheCustEventCount(20), 10);
  for (std::uint32_t id = 11; id <= 13; ++id) Tape(TapeEvent(id, 21));
  xIsArmedNotLessThan(*dm, 21, 1);
  EXPECT_EQ(LocalEventsTable()->GetCacheCustEventCount(21), 6);
  EXPECT_FALSE(dm->xROQuery.Active());
  // A card with no events at all is not armed.
  EXPECT_FALSE(xIsArmedNotLessThan(*dm, 22, 1));
}

}  // namespace
}  // namespace qardoa::krn::testing
