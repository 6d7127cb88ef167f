// The link session requests on real links.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/link_session_requests.h"
#include "kernel/dbmodule/db_stat_snapshot.h"
#include "kernel/dbops/write_info_db.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/db_writer_link.h"

namespace qardoa::krn {
namespace {

using testing::Int32Hex;
using testing::TakeEventFeedCalls;

class LinkSessionTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
    fNewest = MaxEventId.load();
  }
  void TearDown() override {
    MaxEventId.store(fNewest);
    KrnDBDefragmenting.store(false);
    KrnEnableTimeSync.store(true);
    KrnUseOnlyOwnHw.store(false);
    RequestLinkTest::TearDown();
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
  }
  TDM_44& Dm() { return *fHandler->Module(); }

  std::uint32_t fNewest = 0;
};

TEST(FeedDelayedStartTest, CatchesUpOnAtMost128EventsWithoutWrapping) {
  const struct {
    std::uint32_t Newest, Last, WantLast, WantCount;
  } rows[] = {
      {5000, 200, 4872, 0}, {5000, 4900, 4900, 0}, {100, 0, 1, 0},     {128, 0, 1, 0},
      {129, 0, 0, 128},     {10, 200, 200, 0},     {1000, 10, 872, 0}, {0xFFFFFFFF, 1, 0xFFFFFF7F, 0},
  };
  for (const auto& row : rows) {
    std::uint32_t last = row.Last, count = 0;
    FeedDelayedStart(row.Newest, last, count);
    EXPECT_EQ(last, row.WantLast) << row.Newest << " " << row.Last;
    EXPECT_EQ(count, row.WantCount) << row.Newest << " " << row.Last;
  }
}

// A decimal comma, as the Russian locale has.
struct TCommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(KernelTimeTextTest, UsesAPointUnderACommaLocale) {
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new TCommaPunct));
  std::ostringstream probe;
  probe << 0.5;
  EXPECT_EQ(probe.str(), "0,5");
  EXPECT_EQ(KernelTimeText(46000.5), "46000.5");
  std::locale::global(before);
  std::ostringstream after;
  after << 0.5;
  EXPECT_EQ(after.str(), "0.5");
}

TEST_F(LinkSessionTest, KeepAliveAndEventSwitchAnswers) {
  Open(4, lcsUserRegistered);
  KrnCompId.store(0x01020304);
  KrnUseOnlyOwnHw.store(true);
  // A stale answer must not leak into the padding of code 7's frame.
  std::memset(fHandler->LRHR.buffer, 0xAB, 200);
  Request(1);
  Request(7);
  Request(18);
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Code, 2);
  EXPECT_EQ(got[0].Size, 6);
  EXPECT_EQ(got[1].Code, 8);
  EXPECT_EQ(got[1].Length, 9);
  EXPECT_EQ(got[1].Size, 115);
  EXPECT_EQ(got[1].Hex, "080009000000" "01" "04030201" "00000000" + std::string(98, '0'));
  EXPECT_EQ(got[2].Code, 19);
  EXPECT_EQ(got[2].Hex, "13000100000001");
  EXPECT_FALSE(Record()->LoadEvEnabled());
}

TEST_F(LinkSessionTest, FeedSwitchDelayedStartStoresTheCountAndSendsNothing) {
  Open(4, lcsUserRegistered);
  MaxEventId.store(5000);
  Dm().fLastEventId = 200;
  const TDateTime before = KrnNow();
  Request(22, Int32Hex(0x10000003));
  EXPECT_EQ(fHandler->EventsCount.load(), 3u);
  EXPECT_TRUE(Dm().fEventsEnable);
  EXPECT_EQ(Dm().fLastEventId, 4872u);
  EXPECT_GE(fHandler->LastSendEv, before + 0.9 / 86400);
  EXPECT_TRUE(TakeEventFeedCalls().empty());
  EXPECT_TRUE(Arrivals().empty());
  // Without the bit the feed goes now; a depth above the newest id keeps the last id.
  Request(22, Int32Hex(7000));
  const std::vector<TEventFeedCall> calls = TakeEventFeedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cntEvent, 0);
  EXPECT_EQ(calls[0].progType, 4);
  EXPECT_TRUE(calls[0].checkLastEventSend);
  EXPECT_EQ(Dm().fLastEventId, 4872u);
  Request(22, Int32Hex(0));
  EXPECT_FALSE(Dm().fEventsEnable);
  EXPECT_EQ(Dm().fLastEventId, 0u);
  EXPECT_TRUE(TakeEventFeedCalls().empty());
  Request(22, Int32Hex(50));
  ASSERT_EQ(TakeEventFeedCalls().at(0).cntEvent, 50);
}

TEST_F(LinkSessionTest, GuardedCasesDoNothing) {
  Open(4, lcsUserRegistered);
  Dm().fLastEventId = 9;
  Request(25, Int32Hex(0));
  Request(25, Int32Hex(-5));
  EXPECT_EQ(Dm().fLastEventId, 9u);
  Request(25, Int32Hex(40));
  EXPECT_EQ(Dm().fLastEventId, 40u);
  ASSERT_EQ(TakeEventFeedCalls().size(), 1u);
  Record()->StoreOp_Id(12);
  fHandler->US_op_id = 3;
  Request(58, Int32Hex(12));
  EXPECT_EQ(fHandler->US_op_id, 3);
  Request(58, Int32Hex(13));
  EXPECT_EQ(fHandler->US_op_id, 13);
  EXPECT_EQ(Record()->LoadOp_Id(), 13);
  KrnDBDefragmenting.store(true);
  Request(42);
  KrnEnableTimeSync.store(false);
  Request(32);
  // A count cut short is refused with a log line.
  Request(21, "0102");
  EXPECT_TRUE(Arrivals().empty());
  EXPECT_TRUE(LogHas("err", "crrSetLengthEvents"));
}

TEST_F(LinkSessionTest, KernelTimeAnswer) {
  Open(24, lcsUserRegistered);
  Request(32);
  const std::string xml = NextXml();
  EXPECT_NE(xml.find("<KERNELTIME><timer>"), std::string::npos) << xml;
  EXPECT_NE(xml.find('.'), std::string::npos) << xml;
}

TEST_F(LinkSessionTest, XmlWorkIsTakenOnlyFromALoggedInKernel) {
  const std::string body = "<xmlQueryWrite>0</xmlQueryWrite><xmlCode>4</xmlCode><xml><A/></xml>";
  Open(4, lcsUserRegistered);
  Request(36, testing::HexOf(body.data(), body.size()));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  Record()->appType = 11;
  const std::string skipped = "<xmlCode>4</xmlCode><xml>x</xml>";
  Request(36, testing::HexOf(skipped.data(), skipped.size()));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  Request(36, testing::HexOf(body.data(), body.size()));
  const std::vector<TQueuedKrnRequest> queued = TakeQueuedKrnRequests();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].Code, 4);
  EXPECT_EQ(queued[0].Text, "<A/>");
  // The database-writing kernel only while it is the confirmed writer.
  Record()->appType = 100;
  Request(36, testing::HexOf(body.data(), body.size()));
  EXPECT_TRUE(TakeQueuedKrnRequests().empty());
  ASSERT_TRUE(RememberDbWriterKernelLink(fLink));
  ConfirmDbWriterKernelLink(fLink);
  Request(36, testing::HexOf(body.data(), body.size()));
  EXPECT_EQ(TakeQueuedKrnRequests().size(), 1u);
  Peer.reset();
  EXPECT_TRUE(testing::WaitUntil([] { return DbWriterKernelLink() == 0; }));
}

TEST_F(LinkSessionTest, SqlListGoesToTheModuleWithTheOperatorLogged) {
  Open(4, lcsUserRegistered);
  fHandler->US_op_id = 77;
  const std::string sql = "update A set B=1\r\nselect 1 from rdb$database";
  Request(15, testing::HexOf(sql.data(), sql.size()));
  EXPECT_TRUE(LogHas("app", "SQL оператора (id=77): update A set B=1"));
  EXPECT_TRUE(LogHas("app", "SQL оператора (id=77): select 1 from rdb$database"));
  // Not from a workstation that has not logged in.
  Record()->StoreConnState(lcsAppRegistered);
  Request(15, testing::HexOf(sql.data(), sql.size()));
  const std::string log = LogText("app");
  std::size_t seen = 0;
  for (std::size_t at = log.find("SQL оператора (id=77): update A set B=1"); at != std::string::npos;
       at = log.find("SQL оператора (id=77): update A set B=1", at + 1))
    ++seen;
  EXPECT_EQ(seen, 1u);
}

TEST_F(LinkSessionTest, ObjectParametersAsRawRecords) {
  Open(20, lcsAppRegistered);
  TkrnObjCh cache(100, TObjCacheParts{});
  TKrnConfigTreeNodeRec2 rec{};
  rec.id = 31;
  rec.objType = 169;
  ASSERT_NE(cache.iAddObject(rec, "t"), nullptr);
  kc.store(&cache);
  TKrnObjParamsRec p;
  p.ID_OBJECT = 31;
  p.Par_TYPE = 5;
  p.Par_VALUE = 0x0102030405060708;
  p.fPUID = "PU";
  SetObjectParamsAnswer(31, {p, p});
  Request(51);
  kc.store(nullptr);
  SetObjectParamsAnswer(31, {});
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].Code, 51);
  EXPECT_EQ(got.back().Code, 36);
}

}  // namespace
}  // namespace qardoa::krn
