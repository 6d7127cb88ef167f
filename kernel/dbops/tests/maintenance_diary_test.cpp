// The maintenance diary on a copy of the schema database with real caches: lists, request
// and mark changes, their events, the availability mask and the notices on client links.
#include "kernel/dbops/maintenance_diary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/feeds/mask_date_predicates.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/tests/transport_fixture.h"
#include "kernel/types/event_records.h"
#include "kernel/types/link_registry.h"
#include "kernel/types/record_bytes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::int32_t kDCard = 30;
constexpr std::int32_t kDDevice = 40;
constexpr std::int32_t kDTech = 7;
constexpr std::int32_t kDOperator = 55;
constexpr std::int32_t kDKernelApp = 900;
constexpr TDateTime kDNow = 45100.5;
// The tape keeps the kernel's own message id for the message id -1 the diary writes.
constexpr std::int64_t kTapeMsgId = InternalEventMsgId;

std::vector<std::int32_t> Ints(const TKrnMemoryStream& ms) {
  std::vector<std::int32_t> out(ms.Bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), ms.Bytes.data(), out.size() * 4);
  return out;
}

std::vector<TPendingCall> CallsNamed(const std::vector<TPendingCall>& All, const std::string& Name) {
  std::vector<TPendingCall> out;
  for (const TPendingCall& c : All)
    if (c.Name == Name) out.push_back(c);
  return out;
}

std::string ReadDiaryLog() { return test::ReadFile(GetDatedLogFileName("ReqDiary", "log", -1)); }

std::vector<std::int64_t> Codes(const std::vector<TPendingCall>& Events) {
  std::vector<std::int64_t> codes;
  for (const TPendingCall& e : Events) codes.push_back(e.Args[2]);
  return codes;
}

// ---------------------------------------------------------------------------------------
// Availability mask

TEST(DiaryMask, KeepsOnlyWhatTheKernelSupports) {
  struct {
    std::string Given;
    bool Passes;
    std::string Stored;
  } cases[] = {
      {"date: allday; weekend time: from 10:00 to 18:00", true, "Date: allday; weekend Time: from 10:00 to 18:00"},
      {"DATE: WeekEnd; holidays", true, "Date: weekend"},
      {"date: everyday; clientdate 05.03.2024; clientdate 31.02.2024", true, "Date: everyday; clientdate 05.03.2024"},
      {"time: from 9:00 to 17:30:15", true, "Time: from 9:00 to 17:30:15"},
      {"time: from 9:00 to 25:00", false, ""},
      {"date:allday", false, ""},
      {"time: from 10:00 to 18:00 date: everyday", false, ""},
      {"", false, ""},
  };
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "mask"};
  for (const auto& c : cases) {
    std::string mask = c.Given;
    EXPECT_EQ(checkMask_Date_Time(dm, mask), c.Passes) << c.Given;
    EXPECT_EQ(mask, c.Passes ? c.Stored : c.Given) << c.Given;
  }
}

// Each date item goes through the one predicate routine; it compares case-sensitively, the
// mask having been lower-cased before.
TEST(DiaryMask, DatePredicatesAreKeptInOrder) {
  TMaskDateResult r;
  for (const char* piece : {"everyday", "Weekend", "", "clientdate", "clientdate  05.03.2024 "})
    AddMaskDatePredicate(r, TrimBlanks(piece));
  EXPECT_TRUE(r.Found);
  EXPECT_EQ(r.Text, "everyday; clientdate 05.03.2024");
  EXPECT_EQ(r.ClientDate, EncodeDate(2024, 3, 5));
}

// ---------------------------------------------------------------------------------------
// The database side

class Diary : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fKernelApp = KrnAppObjId.load();
    KrnAppObjId.store(kDKernelApp);
    KrnSetManualClock(kDNow);
    UseLocalEventIds();
    InitKrnCustsCache(16, 1);
    InitKrnPersonsCache(16);
    Card(kDCard, 12, 3);
    TKrnPersonInfo p{};
    p.Id_Person = kDTech;
    p.SetName3("О'Брайен");
    p.SetName1("Пётр");
    p.SetName2("Ильич");
    ASSERT_TRUE(kpersons.load()->AddPerson3(p));
    fObjects = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
    ASSERT_NE(fObjects->iAddObject(*MakeRec(Node(kDDevice).Type(157).Cust(kDCard).Label("Прибор")), "test"), nullptr);
    kc.store(fObjects.get());
    dm = Module("diary");
    dm->US_Op_id = kDOperator;
    TakePendingCalls();
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    kc.store(nullptr);
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    DropLocalEventIds();
    TakeQueuedKrnQueries();
    TakePendingCalls();
    KrnUseSystemClock();
    KrnAppObjId.store(fKernelApp);
    DataModuleTest::TearDown();
  }
  void Card(std::int32_t Id, std::int32_t Num, std::int32_t Zone) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustNum = Num;
    card.CustZoneNum = Zone;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  void Exec(const std::string& Sql, const std::vector<TFbValue>& Values = {}) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Sql, Values);
    tra.Commit();
  }
  // One row's columns as texts ("<null>" for null).
  std::vector<std::string> Row(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    std::vector<std::string> out;
    if (rows.Eof()) return out;
    for (std::size_t i = 0; i < rows.FieldCount(); ++i)
      out.push_back(rows.Field(i).IsNull() ? "<null>" : rows.Field(i).AsString());
    return out;
  }
  TDateTime DateOf(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? -1 : rows.Field(0).AsDateTime();
  }
  std::int32_t AddRequest(const std::string& Comment = "к", const std::string& Mask = "",
                          TKrnMemoryStream* Web = nullptr) {
    TKrnMemoryStream ms;
    return xAddNewRequestMS(*dm, kDCard, kDTech, Comment, "проблема", "работы", Mask, Web, ms);
  }

  std::unique_ptr<TkrnObjCh> fObjects;
  std::unique_ptr<TDM_44> dm;
  std::int32_t fKernelApp = 0;
};

TEST_F(Diary, EmptyDiaryGivesAHeaderOfCountZeroAndNoMarkStream) {
  TKrnMemoryStream requests;
  EXPECT_FALSE(xGetRequestsDiaryMS(*dm, requests));
  EXPECT_THAT(Ints(requests), ElementsAre(1, 0, 8, 1, 0));
  TKrnMemoryStream marks;
  xGetElectricanMarksMS(*dm, marks);
  EXPECT_THAT(marks.Bytes, IsEmpty());
  EXPECT_EQ(xGetRequestsDiary(*dm), "<REQUESTS></REQUESTS>");
}

TEST_F(Diary, ListedRowsResolveACardGivenOnlyByItsNumber) {
  Exec("insert into REQUESTS_DIARY (ID_REQUEST, DATE_TIME, CUSTID, CUSTNUM, ID_XO, COMMENT, STATUS) "
       "values (1, '2023-06-01 10:00:00', 0, '12.3', 7, 'к', -1)");
  Exec("insert into REQUESTS_DIARY (ID_REQUEST, CUSTID, CUSTNUM, ID_XO, STATUS) values (2, 0, '99.1', 7, -1)");
  TKrnMemoryStream ms;
  EXPECT_TRUE(xGetRequestsDiaryMS(*dm, ms));
  EXPECT_THAT(Ints(ms), ElementsAre(1, 2, 8, 1, 0));
  EXPECT_EQ(ms.Position, 8u);
  const auto records = CallsNamed(TakePendingCalls(), "AddRequestToMs");
  ASSERT_EQ(records.size(), 2u);
  // version, id, date, card, technician, execution, hand-over, support, date format, short
  EXPECT_EQ(records[0].Args[1], 1);
  EXPECT_EQ(records[0].Args[3], kDCard);
  EXPECT_EQ(records[0].Args[7], -2);
  EXPECT_EQ(records[1].Args[3], -1);  // no card 99.1 in the cache
  EXPECT_THAT(xGetRequestsDiary(*dm), HasSubstr("<REQ><ID_REQUEST>1</ID_REQUEST><DATE_TIME>01.06.2023 10:00:00"
                                                "</DATE_TIME><CUSTNUM>12.3</CUSTNUM><CUSTID>30</CUSTID>"));
}

TEST_F(Diary, NewRequestIsStoredBoundAndCutToItsColumns) {
  const std::string longComment = std::string(240, 'x') + "ОБРЕЗАНО";
  TKrnMemoryStream ms, web;
  const std::int32_t id = xAddNewRequestMS(*dm, kDCard, kDTech, longComment, "О'Нил: «нет связи»", "',--",
                                           "date: allday; holidays", &web, ms);
  ASSERT_GT(id, 0);
  EXPECT_THAT(Row(Format("select CUSTID, CUSTNUM, ID_XO, char_length(COMMENT), STATUS, PROBLEM, WORKS, "
                         "MASK_DATE_TIME, EXEC_DATE_TIME from REQUESTS_DIARY where ID_REQUEST = %d",
                         id)),
              ElementsAre("30", "12.3", "7", "200", "-1", "О'Нил: «нет связи»", "',--", "Date: allday", "<null>"));
  EXPECT_DOUBLE_EQ(DateOf(Format("select DATE_TIME from REQUESTS_DIARY where ID_REQUEST = %d", id)), kDNow);
  EXPECT_THAT(Ints(ms), ElementsAre(1, 1, 8, 1, 0));
  EXPECT_THAT(Ints(web), ElementsAre(1, 1, 8, 1, 1));
  const auto calls = TakePendingCalls();
  const auto records = CallsNamed(calls, "AddRequestToMs");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Args[8], 0);
  EXPECT_EQ(records[1].Args[8], 1);
  EXPECT_EQ(records[1].Args[9], 1);  // the web clients' short variant
  const auto noty = CallsNamed(calls, "WardexNotyTechrequest");
  ASSERT_EQ(noty.size(), 1u);
  EXPECT_EQ(noty[0].Args[0], id);
  EXPECT_THAT(noty[0].Text, ::testing::EndsWith("|Date: allday|О'Брайен П. И."));
  EXPECT_THAT(ReadDiaryLog(), HasSubstr("будет записано следующее значение - \"Date: allday\"."));
}

TEST_F(Diary, AMaskThatFailsNeverBlocksAChange) {
  const std::int32_t id = AddRequest("к", "time: from 9:00 to 25:00");
  ASSERT_GT(id, 0);
  EXPECT_THAT(Row(Format("select MASK_DATE_TIME from REQUESTS_DIARY where ID_REQUEST = %d", id)), ElementsAre(""));
  EXPECT_THAT(ReadDiaryLog(), HasSubstr("Оставим в БД значение этого поля пустым."));
  Exec(Format("update REQUESTS_DIARY set MASK_DATE_TIME = 'Date: weekend' where ID_REQUEST = %d", id));
  TKrnMemoryStream ms;
  TDateTime oldExec = 0, oldTrans = 0;
  ASSERT_TRUE(xFixRequestMS(*dm, id, kDCard, kDTech, "новый", "п", "р", "date:allday", 0, 0, 0, oldExec, oldTrans,
                            nullptr, ms));
  EXPECT_THAT(Row(Format("select MASK_DATE_TIME, COMMENT from REQUESTS_DIARY where ID_REQUEST = %d", id)),
              ElementsAre("Date: weekend", "новый"));
  EXPECT_THAT(ReadDiaryLog(), HasSubstr("останется прежним - \"Date: weekend\"."));
}

// Which events a change writes follows the old and new execution and hand-over dates.
TEST_F(Diary, RequestChangeEventsFollowTheDates) {
  struct {
    TDateTime OldExec, NewExec, OldTrans, NewTrans;
    std::vector<std::int64_t> Codes;
  } cases[] = {
      {0, 0, 0, 0, {643}},
      {45000.5, 0, 0, 0, {643, 640}},
      {0, 45001.25, 0, 0, {643, 626}},
      {45000.5, 45000.5, 0, 45002, {643, 641}},
      {0, 0, 45002, 0, {643, 642}},
      {45000.5, 45003, 45002, 45002, {643, 626}},
  };
  for (const auto& c : cases) {
    const std::int32_t id = AddRequest();
    Exec("update REQUESTS_DIARY set EXEC_DATE_TIME = ?, TRANS_DATE_TIME = ? where ID_REQUEST = ?",
         {c.OldExec == 0 ? TFbValue::Null() : TFbValue::DateTime(c.OldExec),
          c.OldTrans == 0 ? TFbValue::Null() : TFbValue::DateTime(c.OldTrans), id});
    TakeTapeEvents();
    crrFixRequestHandler(*dm, id, kDCard, kDTech, kDOperator + 1, "п", "р", "к", "", 0, c.NewTrans, c.NewExec);
    const auto events = TakeTapeEvents();
    EXPECT_EQ(Codes(events), c.Codes) << c.OldExec << " " << c.NewExec << " " << c.OldTrans << " " << c.NewTrans;
    for (const TPendingCall& e : events) {
      EXPECT_EQ(e.Args[0], kDDevice);
      EXPECT_EQ(e.Args[1], kDOperator + 1);
      EXPECT_EQ(e.Args[4], 0x40100000);
      EXPECT_EQ(e.Args[5], kDCard);
      EXPECT_EQ(e.Args[6], kDTech);
      EXPECT_EQ(e.Text, "О'Брайен");
    }
    const auto exec = Row(Format("select EXEC_DATE_TIME from REQUESTS_DIARY where ID_REQUEST = %d", id));
    EXPECT_EQ(exec.at(0) == "<null>", c.NewExec == 0);
  }
}

TEST_F(Diary, RefusedWritesAnnounceNothing) {
  Exec("alter table REQUESTS_DIARY add constraint CHK_DIARY_TEST check (ID_XO <> 666)");
  TKrnMemoryStream ms, web;
  EXPECT_EQ(xAddNewRequestMS(*dm, kDCard, 666, "к", "п", "р", "", &web, ms), -1);
  EXPECT_THAT(ms.Bytes, IsEmpty());
  EXPECT_THAT(web.Bytes, IsEmpty());
  EXPECT_EQ(Count("select count(*) from REQUESTS_DIARY"), 0);
  const std::int32_t id = AddRequest();
  TakePendingCalls();
  TakeTapeEvents();
  crrFixRequestHandler(*dm, id, kDCard, 666, kDOperator, "п", "р", "к", "", 0, 0, 45001);
  EXPECT_THAT(TakeTapeEvents(), IsEmpty());
  EXPECT_THAT(CallsNamed(TakePendingCalls(), "WardexNotyTechrequest"), IsEmpty());
  EXPECT_THAT(Row(Format("select ID_XO, EXEC_DATE_TIME from REQUESTS_DIARY where ID_REQUEST = %d", id)),
              ElementsAre("7", "<null>"));
}

TEST_F(Diary, MarkActionsStoreLogAndAnswer) {
  ASSERT_TRUE(xMarkActions(*dm, 1, -1, kDCard, kDTech, "<Отметка по ключу> д'Артаньян", 0));
  const auto row = Row("select ID_MARK, CUSTID, CUSTNUM, ID_XO, COMMENT from MARKS_DIARY");
  ASSERT_EQ(row.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(row.begin() + 1, row.end()),
              ElementsAre("30", "12.3", "7", "<Отметка по ключу> д'Артаньян"));
  EXPECT_DOUBLE_EQ(DateOf("select DATE_TIME from MARKS_DIARY"), kDNow);
  auto events = TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Args, ElementsAre(kDDevice, kDOperator, 623, kTapeMsgId, 0x40100000, kDCard, kDTech));
  const std::int32_t mark = std::stoi(row[0]);
  // Without an operator the kernel's own id writes the change.
  dm->US_Op_id = -1;
  ASSERT_TRUE(xMarkActions(*dm, 2, mark, kDCard, kDTech, "правка", 45000.25));
  events = TakeTapeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].Args, ElementsAre(kDDevice, kDKernelApp, 639, kTapeMsgId, 0x200000, kDCard, kDTech));
  EXPECT_DOUBLE_EQ(DateOf("select DATE_TIME from MARKS_DIARY"), 45000.25);
  TakePendingCalls();
  EXPECT_FALSE(xMarkActions(*dm, 4, mark, kDCard, kDTech, "", 0));
  EXPECT_THAT(TakeTapeEvents(), IsEmpty());
  EXPECT_THAT(TakePendingCalls(), IsEmpty());
  ASSERT_TRUE(xMarkActions(*dm, 3, mark, kDCard, kDTech, "", 0));
  EXPECT_THAT(Codes(TakeTapeEvents()), ElementsAre(638));
  EXPECT_EQ(Count("select count(*) from MARKS_DIARY"), 0);
}

TEST_F(Diary, XmlAndFixedRecordMarkForms) {
  std::string as1;
  ASSERT_TRUE(xAddNewMark(*dm, kDCard, kDTech, "к'1", as1, 45000.5));
  const std::string id = Row("select ID_MARK from MARKS_DIARY").at(0);
  EXPECT_EQ(as1, "<MARKS><MRK><ID_MARK>" + id +
                     "</ID_MARK><DATE_TIME>15.03.2023 12:00:00</DATE_TIME><CUSTID>30</CUSTID><CUSTNUM>12.3</CUSTNUM>"
                     "<ID_XO>7</ID_XO><COMMENT>к''1</COMMENT></MRK></MARKS>");
  TKrnMemoryStream fixed;
  xGetElectricanMarks(*dm, fixed);
  ASSERT_EQ(fixed.Bytes.size(), sizeof(TMarksDiaryInfoRecord));
  const auto rec = LoadRecord<TMarksDiaryInfoRecord>(
      std::span<const std::uint8_t, sizeof(TMarksDiaryInfoRecord)>(fixed.Bytes.data(), sizeof(TMarksDiaryInfoRecord)));
  EXPECT_EQ(rec.CustId + 0, kDCard);
  EXPECT_EQ(rec.GetCUSTNUM(), "12.3");
  EXPECT_EQ(rec.fcomment.Get(), "к'1");
  ASSERT_TRUE(xDelMark(*dm, std::stoi(id), as1));
  EXPECT_EQ(as1, "<MARKS><MRK><ID_MARK>" + id +
                     "</ID_MARK><DATE_TIME>30.12.1899 00:00:00</DATE_TIME><CUSTID>-1</CUSTID><CUSTNUM></CUSTNUM>"
                     "<ID_XO>-1</ID_XO><COMMENT></COMMENT></MRK></MARKS>");
}

TEST_F(Diary, DeletingARequestAnnouncesItsId) {
  const std::int32_t id = AddRequest();
  TakePendingCalls();
  TKrnMemoryStream ms, web;
  ASSERT_TRUE(xDelRequestMS(*dm, id, &web, ms));
  EXPECT_EQ(Count("select count(*) from REQUESTS_DIARY"), 0);
  EXPECT_THAT(Ints(web), ElementsAre(1, 1, 8, 1, 1));
  const auto calls = TakePendingCalls();
  const auto records = CallsNamed(calls, "AddRequestToMs");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_THAT(records[0].Args, ElementsAre(1, id, 0, -1, -1, 0, 0, -1, 0, 0));
  EXPECT_THAT(CallsNamed(calls, "WardexNotyTechrequestDel").at(0).Args, ElementsAre(id));
}

// ---------------------------------------------------------------------------------------
// Notices on client links

class DiaryLinks : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    std::filesystem::copy_file(SchemaDatabase(), fFolder.File("links.fdb"));
    dm = TDM_44::Create(nullptr, fFolder.File("links.fdb"), "SYSDBA", "masterkey", "links");
    dm->thrname = "links";
    UseLocalEventIds();
  }
  void TearDown() override {
    DropLocalEventIds();
    TakeQueuedKrnQueries();
    TakePendingCalls();
    dm.reset();
    TransportTest::TearDown();
  }
  void OpenApps(std::initializer_list<std::int16_t> Apps) {
    const std::vector<std::uint64_t> links = OpenLinks(static_cast<std::int32_t>(Apps.size()));
    std::size_t i = 0;
    for (const std::int16_t app : Apps) {
      TLinkInfo* li = nullptr;
      ASSERT_GE(GetLinkInfoByHandle2(links.at(i++), li), 0);
      li->appType = app;
      li->StoreConnState(app == 4 || app == 24 || app == 25 ? lcsConEstablished : lcsAppRegistered);
    }
  }
  // Link index and CRC of every 1808 notice until the peer has been quiet for a while.
  std::vector<std::pair<int, std::string>> Notices() {
    std::vector<std::pair<int, std::string>> got;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", std::chrono::milliseconds(800));
      if (line.empty()) return got;
      std::istringstream in(line.substr(5));
      int link = 0, code = 0;
      long long length = 0, size = 0;
      std::string hex, crc;
      in >> link >> code >> length >> size >> hex >> crc;
      if (code == 1808) got.emplace_back(link, crc);
    }
  }
  static std::string CrcOfFirstFrame(std::initializer_list<std::int32_t> Ints) {
    std::vector<std::uint8_t> body;
    for (const std::int32_t v : Ints) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
      body.insert(body.end(), p, p + 4);
    }
    TLinkFrames frames;
    EXPECT_TRUE(MSDataFrames(body, 1808, "<UPDREQUEST_MS/>", true, frames));
    if (frames.Frames.empty()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%08lX",
                  crc32(0L, frames.Frames.front().data(), static_cast<uInt>(frames.Frames.front().size())));
    return text;
  }
  std::int32_t NewRequest() {
    TKrnMemoryStream ms;
    return xAddNewRequestMS(*dm, 30, 7, "к", "п", "р", "", nullptr, ms);
  }

  test::TTempFolder fFolder;
  std::unique_ptr<TDM_44> dm;
};

TEST_F(DiaryLinks, AChangeReachesTheWorkstationCodesAndTheWebClientOnlyWhenConnected) {
  OpenApps({4, 24, 25, 29, 30, 12});
  const std::int32_t id = NewRequest();
  ASSERT_GT(id, 0);
  crrFixRequestHandler(*dm, id, 30, 7, 55, "п", "р", "к", "", 0, 0, 0);
  const std::string workstation = CrcOfFirstFrame({1, 1, 8, 1, 0});
  using P = std::pair<int, std::string>;
  EXPECT_THAT(Notices(), ElementsAre(P{0, workstation}, P{1, workstation}, P{2, workstation}, P{3, workstation},
                                     P{4, workstation}));
  Peer.reset();
  ASSERT_TRUE(WaitUntil([] { return ListedLinks().empty(); }));
  OpenApps({26, 4});
  crrFixRequestHandler(*dm, id, 30, 7, 55, "п", "р", "к", "", 0, 0, 0);
  EXPECT_THAT(Notices(), ::testing::UnorderedElementsAre(P{1, workstation}, P{0, CrcOfFirstFrame({1, 1, 8, 1, 1})}));
}

}  // namespace
}  // namespace qardoa::krn::testing
