// The remote configuration update thread's passes on real caches with the kernel clock
// stopped: changes merged into one record, packets of at most 512, nothing before 20 s, the
// deleted objects after the object packets, the web lists, and ids the caches lack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/customer_records.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct TSentPacket {
  std::int16_t Code = 0;
  std::string Header;
  std::vector<std::int32_t> Ids;  // the first Int32 of every record
  bool Compress = false;
  bool ToCodes = false;
  TDateTime At = 0;
};

class ObjConfUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnSetManualClock(EncodeDateTime(2026, 5, 4, 10, 0, 0, 0));
    fStart = KrnNow();
    fObjects = std::make_unique<TkrnObjCh>(2000, TObjCacheParts{});
    for (std::int32_t id = 1001; id <= 1700; ++id) {
      auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
      node->id = id;
      node->objType = 157;
      ASSERT_NE(fObjects->iAddObject(*node, "test"), nullptr);
    }
    for (std::int32_t id = 1; id <= 5; ++id) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.ObjId = 1000 + id;
      ASSERT_TRUE(fCards.AddCust(card, "test"));
    }
    kc.store(fObjects.get());
    kcusts.store(&fCards);
    TakePendingCalls();
    TObjConfUpdaterSends sends;
    sends.ByAcCodes = [this](const std::uint8_t* B, std::int32_t Size, std::int16_t Code, const std::string& H,
                             TAppCodeSet, bool Z) {
      Record(B, Size, Code, H, Z, true, Code == 265 ? 4 : sizeof(TCustRecord));
    };
    sends.ToAllClients = [this](const std::uint8_t* B, std::int32_t Size, std::int16_t Code, const std::string& H,
                                bool) { Record(B, Size, Code, H, false, false, sizeof(TKrnConfigTreeNodeRec2)); };
    // Built without starting: the test runs its passes.
    fUpdater = std::make_unique<TKrnThrObjConfUpdater>(nullptr, std::move(sends));
    fUpdater->StartTimes();
  }
  void TearDown() override {
    fUpdater.reset();
    kc.store(nullptr);
    kcusts.store(nullptr);
    KrnUseSystemClock();
  }

  void Record(const std::uint8_t* B, std::int32_t Size, std::int16_t Code, const std::string& H, bool Z, bool ToCodes,
              std::size_t RecSize) {
    TSentPacket p{Code, H, {}, Z, ToCodes, KrnNow()};
    for (std::size_t at = 0; at + 4 <= static_cast<std::size_t>(Size); at += RecSize) {
      std::int32_t id = 0;
      std::memcpy(&id, B + at, 4);
      p.Ids.push_back(id);
    }
    fSent.push_back(std::move(p));
  }
  // Passes every 100 ms of kernel time for Seconds.
  void Run(double Seconds) {
    for (int i = 0; i < static_cast<int>(Seconds * 10); ++i) {
      fUpdater->RunCycle();
      KrnAdvanceClock(100);
    }
  }
  double SecondsAt(const TSentPacket& P) const { return (P.At - fStart) * 86400.0; }
  std::vector<TPendingCall> CallsOf(const std::string& Name) {
    std::vector<TPendingCall> found;
    for (TPendingCall& c : fPending)
      if (c.Name == Name) found.push_back(c);
    return found;
  }
  void TakeCalls() {
    for (TPendingCall& c : TakePendingCalls()) fPending.push_back(std::move(c));
  }

  TDateTime fStart = 0;
  std::unique_ptr<TkrnObjCh> fObjects;
  TkrnCustsCh fCards;
  std::unique_ptr<TKrnThrObjConfUpdater> fUpdater;
  std::vector<TSentPacket> fSent;
  std::vector<TPendingCall> fPending;
};

TEST_F(ObjConfUpdater, ACardEditedAHundredTimesGoesAsOneRecordOfOnePacket) {
  for (int i = 0; i < 100; ++i) {  // within 5 s
    ASSERT_TRUE(fUpdater->PushUpdateReq(3, -1));
    if (i % 2 == 1) Run(0.1);
  }
  Run(60);
  ASSERT_EQ(fSent.size(), 1u);
  EXPECT_EQ(fSent[0].Code, 342);
  EXPECT_EQ(fSent[0].Header, "<CUSTSEND/>");
  EXPECT_TRUE(fSent[0].Compress);
  EXPECT_THAT(fSent[0].Ids, ElementsAre(3));
  EXPECT_GT(SecondsAt(fSent[0]), 20.0);
  TakeCalls();
  const auto cards = CallsOf("WardexAPI_1.SendCustsModify");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].Args, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(CallsOf("WardexAPI_2.NotyCust").size(), 1u);
  EXPECT_EQ(CallsOf("BrenqSendUpdatedCusts").size(), 1u);
}

TEST_F(ObjConfUpdater, SixHundredObjectsGoAsPacketsOf512Then88AndNothingBefore20s) {
  for (std::int32_t id = 1001; id <= 1600; ++id) ASSERT_TRUE(fUpdater->PushUpdateReq(-1, id));
  Run(19.9);
  EXPECT_THAT(fSent, IsEmpty());
  Run(120);
  ASSERT_EQ(fSent.size(), 2u);
  EXPECT_EQ(fSent[0].Code, 776);
  EXPECT_EQ(fSent[0].Header, "<crrXMLDEV_MASSMODIFY/>");
  EXPECT_FALSE(fSent[0].ToCodes);
  ASSERT_EQ(fSent[0].Ids.size(), 512u);
  EXPECT_EQ(fSent[0].Ids.front(), 1001);
  ASSERT_EQ(fSent[1].Ids.size(), 88u);
  EXPECT_EQ(fSent[1].Ids.back(), 1600);
  EXPECT_GT(SecondsAt(fSent[1]), SecondsAt(fSent[0]));
}

TEST_F(ObjConfUpdater, ADeletedObjectWaitsForThePendingObjectPackets) {
  for (std::int32_t id = 1001; id <= 1600; ++id) ASSERT_TRUE(fUpdater->PushUpdateReq(-1, id));
  ASSERT_TRUE(fUpdater->PushUpdateReq(-5, 1650));
  ASSERT_TRUE(fUpdater->PushUpdateReq(-7, 1650));
  Run(120);
  ASSERT_EQ(fSent.size(), 3u);
  EXPECT_EQ(fSent[1].Ids.size(), 88u);
  EXPECT_EQ(fSent[2].Code, 265);
  EXPECT_EQ(fSent[2].Header, "<UPDATEOBJECTS><Action>Delete</Action></UPDATEOBJECTS>");
  EXPECT_FALSE(fSent[2].Compress);
  EXPECT_THAT(fSent[2].Ids, ElementsAre(1650));
  TakeCalls();
  const auto dict = CallsOf("WardexAPI_1.SendDictModify");
  ASSERT_EQ(dict.size(), 1u);
  EXPECT_EQ(dict[0].Args, (std::vector<std::int64_t>{8, 1650}));
  EXPECT_EQ(CallsOf("WardexAPI_2.NotyDict").size(), 1u);
}

TEST_F(ObjConfUpdater, AnObjectTheCacheLacksIsSkippedAndOnlyWebObjectsStayOffThePackets) {
  ASSERT_TRUE(fUpdater->PushUpdateReq(-1, -112));
  ASSERT_TRUE(fUpdater->PushUpdateReq(-1, 1005));
  ASSERT_TRUE(fUpdater->PushUpdateReq(-6, 1006));
  ASSERT_TRUE(fUpdater->PushUpdateReq(2, 1002));
  Run(120);
  ASSERT_EQ(fSent.size(), 2u);
  EXPECT_EQ(fSent[0].Code, 342);
  EXPECT_THAT(fSent[0].Ids, ElementsAre(2));
  EXPECT_EQ(fSent[1].Code, 776);
  EXPECT_THAT(fSent[1].Ids, ElementsAre(1002, 1005));
  TakeCalls();
  const auto devices = CallsOf("WardexAPI_1.SendObjectsModify");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Args, (std::vector<std::int64_t>{-112, 1002, 1005, 1006}));
}

TEST_F(ObjConfUpdater, IdsAFullListDropsAreCountedInOneLine) {
  const std::string before = testing::MainLogText("err");
  for (std::int32_t id = 1; id <= 20000; ++id) ASSERT_TRUE(fUpdater->PushUpdateReq(id, -1));
  Run(21);  // collected
  for (std::int32_t id = 20001; id <= 32770; ++id) ASSERT_TRUE(fUpdater->PushUpdateReq(id, -1));
  Run(10);
  const std::string added = testing::MainLogText("err").substr(before.size());
  EXPECT_EQ(testing::CountOf(added, "Списки изменений переполнены, пропущено идентификаторов: 2"), 1) << added;
}

TEST_F(ObjConfUpdater, HandsTheFirstIdsToASendRoutineAndEmptiesTheListWhenAsked) {
  std::vector<std::int32_t> list{4, 5, 6};
  std::vector<std::int32_t> got;
  std::string name;
  const auto proc = [&](const std::string& N, const std::vector<std::int32_t>& Ids) {
    name = N;
    got = Ids;
  };
  fUpdater->SendSomeInts(list, 2, proc, false);
  EXPECT_THAT(got, ElementsAre(4, 5));
  EXPECT_EQ(name, "TKrnThrObjConfUpdater");
  EXPECT_EQ(list.size(), 3u);
  fUpdater->SendSomeInts(list, 3, proc, true);
  EXPECT_THAT(list, IsEmpty());
  got.clear();
  fUpdater->SendSomeInts(list, 0, proc, true);
  EXPECT_THAT(got, IsEmpty());
}

}  // namespace
}  // namespace qardoa::krn
