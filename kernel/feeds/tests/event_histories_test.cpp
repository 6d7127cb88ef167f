#include "kernel/feeds/event_histories.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/reports/report_forwards.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int32_t kCard = 1;
constexpr std::int32_t kObj = 77;
constexpr std::int32_t kXo = 55;

TKrnCustRec Card(std::int32_t Id, std::int32_t Number) {
  TKrnCustRec card{};
  card.ID_CUST = Id;
  card.CustNum = Number;
  card.CustZoneNum = -1;
  return card;
}

class Histories : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    InitKrnCustsCache(64);
    ASSERT_NE(kcusts.load(), nullptr);
    ASSERT_TRUE(kcusts.load()->AddCust(Card(kCard, 1001), "test"));
    dm = Module("histthr");
    dm->fLastEventId = 1;
  }
  void TearDown() override {
    dm.reset();
    kc.store(nullptr);
    objects.reset();
    DoneKrnCustsCache();
    TakeForwardedHistoryRequests();
    SetHistoryForwardAnswer(false);
    FeedsTest::TearDown();
  }

  // Event Id of the card, its object and key holder, on the tape, in the table, or both.
  void Event(std::uint32_t Id, bool OnTape, bool InDb, std::int32_t Code = 10) {
    TEventRec ER = TapeEvent(Id, kCard, Code, kObj);
    ER.XO_id = kXo;
    if (OnTape) Tape(ER);
    if (InDb) DbEvent(Id, kCard, Code, kObj, "", kXo);
  }

  std::unique_ptr<TDM_44> dm;
  std::unique_ptr<TkrnObjCh> objects;
};

struct TMember {
  const char* Name;
  std::function<void(TDM_44&)> Run;
  std::uint16_t Code;
  const char* Stage1End;
  const char* DbEnd;
  bool DbNewestFirst;
};

const std::vector<TMember>& Members() {
  static const std::vector<TMember> members{
      {"cards", [](TDM_44& D) { xSendAllHistory32(D, 5, 0, 1001, 1001, "", 0, 0, 0); }, crrSendHistory2,
       "<History2End/>", "<History2DBEnd/>", false},
      {"card", [](TDM_44& D) { xSendHistoryByCustId(D, 0, 5, 0, kCard, kObj, 0, 0, 0, false, 0, 0, 0, 4, 7); },
       crrSendHistory2, "<History2End/>", "<History2DBEnd/>", false},
      {"key holder", [](TDM_44& D) { xSendHistoryByXOId(D, 5, 10, kXo, 0, 0); }, crrSendHistoryByXO,
       "<HistoryByXOEnd/>", "<HistoryByXODBEnd/>", false},
      {"object", [](TDM_44& D) { xSendHistoryByObjId(D, 5, kObj, 0); }, crrHistoryObj, "<ObjHistory2End/>",
       "<ObjHistory2DBEnd/>", true},
  };
  return members;
}

struct TPushView {
  std::uint16_t Code;
  std::string End;
  std::vector<std::uint32_t> Ids;
  bool operator==(const TPushView&) const = default;
};

std::vector<TPushView> Views(const std::vector<TPushed>& Pushed) {
  std::vector<TPushView> views;
  for (const TPushed& p : Pushed) views.push_back({p.Code, p.EndXML, RecordIds(p.Bytes)});
  return views;
}

TEST_F(Histories, AllOnTheTapeSendOnlyTheFirstStage) {
  for (std::uint32_t id = 1; id <= 3; ++id) Event(id, true, true);
  for (const TMember& m : Members()) {
    m.Run(*dm);
    EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{m.Code, m.Stage1End, {1, 2, 3}})) << m.Name;
    EXPECT_FALSE(dm->FUpdating) << m.Name;
  }
}

TEST_F(Histories, NoneOnTheTapeSendTheTableUnderTheFirstMarkerAndFillTheTape) {
  for (std::uint32_t id = 1; id <= 3; ++id) Event(id, false, true);
  const TMember& cards = Members()[0];
  cards.Run(*dm);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{cards.Code, cards.Stage1End, {1, 2, 3}}));
  EXPECT_EQ(LocalEventsTable()->GetCacheCustEventCount(kCard), 3);
  // A repeated request finds them on the tape.
  cards.Run(*dm);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{cards.Code, cards.Stage1End, {1, 2, 3}}));
}

TEST_F(Histories, BothStagesEndWithTheirOwnMarkers) {
  std::uint32_t next = 1;
  for (const TMember& m : Members()) {
    SCOPED_TRACE(m.Name);
    FreeLocalEventsTable();
    ASSERT_TRUE(InitLocalEventsTable());
    ExecSql("delete from EVENTS");
    for (std::uint32_t i = 0; i < 6; ++i) Event(next + i, i >= 3, true);
    m.Run(*dm);
    const std::vector<std::uint32_t> old{next, next + 1, next + 2};
    const std::vector<std::uint32_t> dbOrder =
        m.DbNewestFirst ? std::vector<std::uint32_t>{next + 2, next + 1, next} : old;
    EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{m.Code, m.Stage1End, {next + 3, next + 4, next + 5}},
                                                   TPushView{m.Code, m.DbEnd, dbOrder}));
    next += 6;
  }
}

TEST_F(Histories, CountTakesTheNewestOldestFirst) {
  for (std::uint32_t id = 1; id <= 5; ++id) Event(id, id > 3, true);
  xSendAllHistory32(*dm, 5, 2, 1001, 1001, "", 0, 0, 0);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{crrSendHistory2, "<History2End/>", {4, 5}}));
  // The table's newest two are on the tape already: nothing more.
}

TEST_F(Histories, NothingBeforeTheFirstFeed) {
  Event(1, true, true);
  dm->fLastEventId = 0;
  xSendAllHistory32(*dm, 5, 0, 1001, 1001, "", 0, 0, 0);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_FALSE(dm->FUpdating);
}

TEST_F(Histories, ARangeEndingBelowItsStartStillCoversTheStartCard) {
  Event(1, true, false);
  xSendAllHistory32(*dm, 5, 0, 1001, 17, "", 0, 0, 0);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{crrSendHistory2, "<History2End/>", {1}}));
}

TEST_F(Histories, CardNumbersOfAnySizeAndSignAreSafe) {
  Event(1, true, false);
  const std::int32_t big = 2147483647;
  xSendAllHistory32(*dm, 5, 0, -5, big, "", 0, 0, 0);
  xSendAllHistory32(*dm, 5, 0, big, big, "", 0, 0, 0);
  xSendAllHistory32(*dm, 5, 0, 0, 0, "x", -1, -2, -3);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  // A range wider than every range of the number table stops at the widest one.
  xSendAllHistory32(*dm, 5, 0, 1001, big, "", 0, 0, 0);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{crrSendHistory2, "<History2End/>", {1}}));
  EXPECT_THAT(ErrLogText(), HasSubstr("link 5: card numbers 1002..2147483647 beyond the widest range left out"));
}

TEST_F(Histories, APeriodHistoryUsesItsOwnCodeAndName) {
  Event(1, true, true);
  Event(2, false, true);
  xSendHistoryByCustId(*dm, 1, 5, 0, kCard, kObj, 0, 0, 0, false, 0, 46000, 46002, 4, 7);
  EXPECT_THAT(Views(fSender.Take()),
              ElementsAre(TPushView{crrSendHistoryPeriodDB, "<HistoryPeriodEnd/>", {1}},
                          TPushView{crrSendHistoryPeriodDB, "<HistoryPeriodDBEnd/>", {2}}));
}

TEST_F(Histories, AUidRequestEndsWithTheAllEndText) {
  Event(1, true, true);
  Event(2, false, true);
  EXPECT_TRUE(xSendHistoryByCustId(*dm, 0, 5, 0, kCard, kObj, 0, 0, 12, true, 0, 0, 0, 4, 7));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[0].EndXML, "<History2End uid=\"12\"/>");
  EXPECT_EQ(pushed[1].EndXML, "<History2DBEnd uid=\"12\"/>");
  EXPECT_TRUE(pushed[2].Xml);
  EXPECT_EQ(pushed[2].EndXML, "<History2AllEnd uid=\"12\"/>");
  EXPECT_EQ(pushed[2].Link, 5u);
}

TEST_F(Histories, TheCodeFilterDropsTableRows) {
  Event(1, false, true, 287);  // filter bit 0
  Event(2, false, true, 10);
  xSendHistoryByCustId(*dm, 0, 5, 0, kCard, kObj, 0, 1, 0, false, 0, 0, 0, 4, 7);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{crrSendHistory2, "<History2End/>", {2}}));
}

TEST_F(Histories, AFailingDatabaseStageKeepsTheFirstStage) {
  Event(1, true, false);
  auto offline = std::make_unique<TDM_44>("/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "off");
  offline->fLastEventId = 1;
  xSendAllHistory32(*offline, 5, 0, 1001, 1001, "", 0, 0, 0);
  EXPECT_THAT(Views(fSender.Take()), ElementsAre(TPushView{crrSendHistory2, "<History2End/>", {1}}));
  EXPECT_FALSE(offline->FUpdating);
  EXPECT_FALSE(offline->xROQuery.Active());
}

TEST_F(Histories, LongIdListsAreSplitForTheServer) {
  std::vector<std::int32_t> ids(3001);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int32_t>(i + 1);
  const std::string sql = SqlInLists("cardid", ids);
  EXPECT_EQ(CountOf(sql, "cardid in ("), 3);
  EXPECT_THAT(sql, HasSubstr(",1500) or cardid in (1501,"));
  EXPECT_THAT(sql, HasSubstr(",3000) or cardid in (3001))"));
  EXPECT_EQ(SqlInLists("cardid", {4}), "(cardid in (4))");
  // The server takes the split list.
  std::vector<std::int32_t> many(1600, kCard);
  Event(1, false, true);
  TFbAttachment att = Open();
  TFbTransaction tra = att.StartTransaction();
  TFbResultSet rows = tra.Open("select count(*) from EVENTS where " + SqlInLists("cardid", many));
  EXPECT_EQ(rows.Field(0).AsInt64(), 1);
}

class HistorySpans : public Histories {
 protected:
  void SetUp() override {
    Histories::SetUp();
    objects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(objects.get());
    ASSERT_TRUE(kcusts.load()->AddCust(Card(2, 2000), "test"));
    ASSERT_TRUE(kcusts.load()->AddCust(Card(3, 3005), "test"));
  }
  void AddNode(const NodeSpec& Spec) { ASSERT_NE(objects->iAddObject(*MakeRec(Spec), "test"), nullptr); }
};

TEST_F(HistorySpans, ASingleCardPanelCoversItsCardAlone) {
  AddNode(Node(100).Type(157).Sub(110));
  AddNode(Node(101).Par(100).Type(162));
  const THistoryCardSpan s = HistoryCardSpan(*dm, 1001, 101);
  EXPECT_EQ(s.startcustnum, 1001);
  EXPECT_EQ(s.endcustnum, 1001);
  EXPECT_EQ(s.UserPredStr, "");
}

TEST_F(HistorySpans, ANestedRangeNamesItsRootCard) {
  AddNode(Node(200).Type(157).Sub(5).Cust(2));
  AddNode(Node(201).Par(200).Type(162));
  // The nested range has the lower id, so the number finds it first.
  ASSERT_TRUE(objects->Ranges_AddRange(2, 300, 0, 300, 1, 100000, 0, "Город"));
  ASSERT_TRUE(objects->Ranges_AddRange(1, 200, 2, 300, 3000, 10, 0, "Район"));
  const THistoryCardSpan s = HistoryCardSpan(*dm, 3005, 201);
  EXPECT_EQ(s.UserPredStr, "(A.CustNum Between 3000 And 3009)  or (A.ID_CUST=2) ");
  EXPECT_EQ(s.Param1, 3000);
  EXPECT_EQ(s.Param2, 3009);
  EXPECT_EQ(s.Param3, 2000);
  EXPECT_EQ(s.startcustnum, -1);
}

TEST_F(HistorySpans, ATopRangeWithoutARootedOneSendsOneBranch) {
  AddNode(Node(200).Type(157).Sub(5));
  ASSERT_TRUE(objects->Ranges_AddRange(1, 300, 0, 300, 1000, 100, 8, "Город"));
  const THistoryCardSpan s = HistoryCardSpan(*dm, 1001, 200);
  EXPECT_EQ(s.startcustnum, 1001);
  EXPECT_EQ(s.endcustnum, 1008);
}

TEST_F(Histories, AFailedForwardAnswersTheRequestAtOnce) {
  TcrrOperReportRec rec{};
  rec.CODE = 1309;
  rec.Param1 = 44;
  SetHistoryForwardAnswer(false);
  xGetCustHistory2(*dm, 5, rec, "1,2", 0, 4);
  const std::vector<TForwardedHistoryRequest> forwarded = TakeForwardedHistoryRequests();
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_EQ(forwarded[0].CustList, "1,2");
  EXPECT_EQ(forwarded[0].CodeList, "");
  const std::vector<TPushed> answered = fSender.Take();
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].Code, 0x4004);
  EXPECT_EQ(answered[0].Bytes, std::string(reinterpret_cast<const char*>(&rec), 48));
  SetHistoryForwardAnswer(true);
  xGetCustHistory2(*dm, 5, rec, "1,2", 0, 4);
  EXPECT_THAT(fSender.Take(), IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn::testing
