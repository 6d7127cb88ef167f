#include "kernel/objcache/object_links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace object_links_test {

using testing::CacheTest;
using testing::Node;

constexpr std::int32_t kComp = 1;
constexpr std::int32_t kServer = 50;
constexpr std::int32_t kTcpPort = 51;
constexpr std::int32_t kUdpPort = 52;
constexpr std::int32_t kServer2 = 60;
constexpr std::int32_t kServer2Port = 61;
constexpr std::int32_t kPanel = 100;

TLinksTableRec Link(std::int32_t Id, std::int32_t ObjId, std::int32_t ParId, std::int32_t Category,
                    std::int32_t Type = 1) {
  return TLinksTableRec{Id, ObjId, ParId, Category, Type};
}

class ObjectLinks : public CacheTest {
 protected:
  void SetUp() override {
    // The autoload task takes what the link changes queue, keeps it and logs it here.
    TObjCacheParts parts;
    parts.RavixAutoload.Args = std::vector<std::string>{"-ravixautoloadlog", "-ravixautoloadlatency:3600000"};
    parts.RavixAutoload.Log = [this](const std::string& Line) {
      const std::lock_guard lock(fLock);
      if (Line.find("| put item: ") != std::string::npos) fPuts.push_back(Line.substr(Line.find("| ") + 2));
    };
    MakeCache(std::move(parts));
    cache->ravixautoload_Enable();
    AddAll({Node(kComp).Type(152).Flags(1), Node(kServer).Par(kComp).Type(156).Sub(34).Flags(1),
            Node(kTcpPort).Par(kServer).Type(156).Sub(36).Flags(1), Node(kUdpPort).Par(kServer).Type(156).Sub(35).Flags(1),
            Node(kServer2).Par(kComp).Type(156).Sub(34).Flags(1),
            Node(kServer2Port).Par(kServer2).Type(156).Sub(36).Flags(1), Node(kPanel).Par(kComp).Luid(7).Flags(1)});
    TakePendingCalls();
  }

  void TearDown() override { cache.reset(); }

  void Add(const TLinksTableRec& R) { ASSERT_TRUE(cache->Links_AddLinkInfo(R, "test", "T")); }

  // The items queued for loading since the last take.
  std::vector<std::string> TakePuts() {
    const std::lock_guard lock(fLock);
    return std::exchange(fPuts, {});
  }

  std::mutex fLock;
  std::vector<std::string> fPuts;

  Tabc Channels(std::int32_t Panel) {
    TTrelxConTableRec row{};
    EXPECT_TRUE(cache->GetRowFromTrelxConTable(Panel, row, "test", false));
    Tabc ids;
    for (const TReserveComDevInfo& slot : row.RCD) {
      if (slot.DevId > 0) ids.push_back(slot.DevId);
    }
    return ids;
  }
};

TEST_F(ObjectLinks, AddingAStoredIdReplacesItAndCountsTwoVersions) {
  Add(Link(10, 5, 6, 3));
  Add(Link(30, 5, 6, 3));
  Add(Link(20, 5, 6, 3));
  EXPECT_EQ(cache->LinksVersion(), 6u);
  ASSERT_TRUE(cache->Links_AddLinkInfo(Link(20, 7, 8, 4), "test", "T"));
  EXPECT_EQ(cache->Links().Count(), 3);
  EXPECT_EQ(cache->LinksVersion(), 8u);
  const auto stored = cache->GetLinks_GetLinkInfoById(20);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->objId, 7);
  EXPECT_EQ(stored->CATEGORY, 4);
  std::vector<std::uint8_t> ms{0xEE};
  cache->Links_Save2MS(ms);
  ASSERT_EQ(ms.size(), 1u + 3 * 20);
  // Ascending ids, each field little-endian; the stream keeps what it had.
  EXPECT_EQ(ms[0], 0xEE);
  EXPECT_EQ(ms[1], 10);
  EXPECT_EQ(ms[21], 20);
  EXPECT_EQ(ms[25], 7);
  EXPECT_EQ(ms[41], 30);
  // Only a port link queues the server above its port.
  EXPECT_TRUE(TakePuts().empty());
  Add(Link(40, kPanel, kTcpPort, kLinkCatConnServPort));
  EXPECT_EQ(TakePuts(), std::vector<std::string>{"put item: devhub#50 \"\"; total:1 (test:T> kc.Links_AddLinkInfo)"});
}

TEST_F(ObjectLinks, DeletingAMissingIdCountsOneVersionAndReportsZeroFields) {
  Add(Link(10, kPanel, kTcpPort, kLinkCatConnServPort));
  Add(Link(11, kPanel, kServer2Port, kLinkCatConnServPort));
  TakePuts();
  const std::uint32_t before = cache->LinksVersion();
  EXPECT_FALSE(cache->Links_DeleteLinkInfo(99, "test", "S"));
  EXPECT_EQ(cache->LinksVersion(), before + 1);
  EXPECT_TRUE(TakePuts().empty());
  EXPECT_TRUE(cache->Links_DeleteLinkInfo(10, "test", "S"));
  EXPECT_EQ(cache->LinksVersion(), before + 3);
  EXPECT_EQ(TakePuts(), std::vector<std::string>{"put item: devhub#50 \"\"; total:2 (test:S> kc.Links_DeleteLinkInfo)"});
  EXPECT_FALSE(cache->Links_DeleteLinkInfo2(10, "test", "S"));
  EXPECT_TRUE(TakePuts().empty());
  EXPECT_TRUE(cache->Links_DeleteLinkInfo2(11, "test", "S"));
  EXPECT_EQ(TakePuts(), std::vector<std::string>{"put item: devhub#60 \"\"; total:2 (test:S> kc.Links_DeleteLinkInfo2)"});
}

TEST_F(ObjectLinks, EmptyTableAnswersEmptyAndSavesNothing) {
  Add(Link(1, 2, 3, 9));
  cache->Links_ClearTable();
  EXPECT_EQ(cache->LinksVersion(), 0u);
  std::vector<std::uint8_t> ms;
  cache->Links_Save2MS(ms);
  EXPECT_TRUE(ms.empty());
  EXPECT_TRUE(cache->GetLinks_GetConnServPortsForDevice(2).empty());
  EXPECT_EQ(cache->GetLinks_GetSoundLinkForEvent(3).id, -1);
  EXPECT_FALSE(cache->GetLinks_GetLinkInfoById(1).has_value());
}

TEST_F(ObjectLinks, TheArrayGrowsInStepsBeforeItFills) {
  const std::int32_t capacity = cache->Links().Capacity();
  EXPECT_EQ(capacity, kLinksInitialCapacity);
  // Descending ids move the whole tail on every insert.
  for (std::int32_t id = capacity; id >= 1; --id) Add(Link(id, id, 0, 1));
  EXPECT_EQ(cache->Links().Count(), capacity);
  EXPECT_EQ(cache->Links().Capacity(), capacity + kLinksGrowStep);
  for (const std::int32_t id : {1, capacity / 2, capacity}) {
    const auto r = cache->GetLinks_GetLinkInfoById(id);
    ASSERT_TRUE(r.has_value()) << id;
    EXPECT_EQ(r->objId, id);
  }
}

TEST_F(ObjectLinks, KindQueries) {
  // GSM: group records 1 and 4 of base 200; members name group 1 or 4.
  Add(Link(1, 200, 0, kLinkCatGsm));
  Add(Link(2, 301, 1, kLinkCatGsm));
  Add(Link(3, 302, 1, kLinkCatGsm));
  Add(Link(4, 200, 0, kLinkCatGsm));
  Add(Link(5, 303, 4, kLinkCatGsm));
  EXPECT_EQ(cache->GetLinks_GetGsmTermsForGSMBase(200), (Tabc{301, 302}));
  EXPECT_EQ(cache->GetLinks_GetGSMBasesForGsmTerm(303), (Tabc{200}));
  // Cameras: root 20 of device 400; member 15 lies below the root and is not seen.
  Add(Link(15, 501, 20, kLinkCatVideo));
  Add(Link(20, 400, -1, kLinkCatVideo));
  Add(Link(21, 502, 20, kLinkCatVideo));
  Add(Link(22, 503, 99, kLinkCatVideo));
  EXPECT_EQ(cache->GetLinks_GetVideoCamsForDevice(400), (Tabc{502}));
  EXPECT_TRUE(cache->GetLinks_GetVideoCamsForDevice(401).empty());
  // Sounds and gates.
  Add(Link(40, 7, 1000, kLinkCatSound, 5));
  Add(Link(41, 8, 1000, kLinkCatSound, 5));
  Add(Link(42, 9, 1000, kLinkCatSound, 1));
  EXPECT_EQ(cache->GetLinks_GetSoundLinkForEvent(1000).objId, 7);
  EXPECT_EQ(cache->GetLinks_GetAllSoundLinkForEvent(), (Tabc{40, 41}));
  Add(Link(50, kPanel, 700, kLinkCatHttpGate));
  Add(Link(51, kPanel, 701, kLinkCatHttpGate, 2));
  EXPECT_EQ(cache->GetLinks_GetHttpgateListForDevice(kPanel), (Tabc{700}));
}

TEST_F(ObjectLinks, CustomersWithCameras) {
  AddAll({Node(400).Par(kComp).Cust(77), Node(401).Par(kComp).Cust(78)});
  Add(Link(1, 400, -1, kLinkCatVideo));
  Add(Link(2, 401, -1, kLinkCatVideo));
  Add(Link(3, 400, -1, kLinkCatVideo));
  Add(Link(4, 402, 1, kLinkCatVideo));
  EXPECT_EQ(cache->GetLinks_GetListCust_LinkVideoCams(), (Tabc{77, 78, 77}));
}

TEST_F(ObjectLinks, PortsAndServersOfADevice) {
  Add(Link(1, kPanel, kTcpPort, kLinkCatConnServPort));
  Add(Link(2, kPanel, kUdpPort, kLinkCatConnServPort));
  Add(Link(3, kPanel, kTcpPort, kLinkCatConnServPort));
  Add(Link(4, kPanel, kServer2Port, kLinkCatConnServPort));
  Add(Link(5, kPanel, 0, kLinkCatConnServPort));
  Add(Link(6, 101, kTcpPort, kLinkCatConnServPort));
  EXPECT_EQ(cache->GetLinks_GetConnServPortsForDevice(kPanel), (Tabc{kTcpPort, kUdpPort, kServer2Port}));
  EXPECT_EQ(cache->GetLinks_GetReserveServersForDevice(kPanel, false),
            (Tabc{kServer, kServer, kServer, kServer2}));
  cache->Get_ObjectById(kServer2, "test")->isActive = 0;
  EXPECT_EQ(cache->GetLinks_GetReserveServersForDevice(kPanel, true), (Tabc{kServer, kServer, kServer}));
  EXPECT_EQ(cache->GetLinks_GetDevListForConnServPort(kTcpPort), (Tabc{kPanel, kPanel, 101}));
  EXPECT_TRUE(cache->GetLinks_GetDevListForConnServPort(0).empty());
  // Active ports only; a device on two ports of the server is listed twice.
  EXPECT_EQ(cache->GetLinks_GetDevListForConnServer(kServer, true), (Tabc{kPanel, kPanel, kPanel, 101}));
  cache->Get_ObjectById(kUdpPort, "test")->isActive = 0;
  EXPECT_EQ(cache->GetLinks_GetDevListForConnServer(kServer, true), (Tabc{kPanel, kPanel, 101}));
  EXPECT_TRUE(cache->GetLinks_GetDevListForConnServer(0, true).empty());
}

TEST_F(ObjectLinks, TheChannelListTakesTheActiveReserveServers) {
  Add(Link(1, kPanel, kTcpPort, kLinkCatConnServPort));
  Add(Link(2, kPanel, kServer2Port, kLinkCatConnServPort));
  cache->Get_ObjectById(kServer2, "test")->isActive = 0;
  ASSERT_TRUE(cache->UpdateTrelxConTable(kPanel, 7, 60, "", 0, "test"));
  EXPECT_EQ(Channels(kPanel), (Tabc{kServer}));
  cache->Get_ObjectById(kServer2, "test")->isActive = 1;
  EXPECT_EQ(cache->RefreshTrelx_Tables(kPanel), 1);
  EXPECT_EQ(Channels(kPanel), (Tabc{kServer, kServer2}));
  EXPECT_EQ(cache->Get_ObjectById(kPanel, "test")->ObjInfo.LayoutA.countChnConn, 2);
}

TEST_F(ObjectLinks, TheLastPortLinkToAServerTakesItOffTheChannelList) {
  Add(Link(1, kPanel, kTcpPort, kLinkCatConnServPort));
  Add(Link(2, kPanel, kUdpPort, kLinkCatConnServPort));
  Add(Link(3, kPanel, kServer2Port, kLinkCatConnServPort));
  ASSERT_TRUE(cache->UpdateTrelxConTable(kPanel, 7, 60, "", 0, "test"));
  ASSERT_EQ(Channels(kPanel), (Tabc{kServer, kServer2}));
  // The UDP port still links the panel to the first server.
  EXPECT_TRUE(cache->Links_DeleteLinkInfo(1, "test", "S"));
  EXPECT_EQ(Channels(kPanel), (Tabc{kServer, kServer2}));
  EXPECT_TRUE(cache->Links_DeleteLinkInfo2(2, "test", "S"));
  EXPECT_EQ(Channels(kPanel), (Tabc{kServer2}));
  EXPECT_TRUE(cache->Links_DeleteLinkInfo(3, "test", "S"));
  EXPECT_TRUE(Channels(kPanel).empty());
}

TEST_F(ObjectLinks, DeletesRefreshesAndSwitchesOnManyThreadsFinish) {
  constexpr std::int32_t kPanels = 20;
  for (std::int32_t i = 0; i < kPanels; ++i) {
    ASSERT_NE(CacheTest::Add(Node(1000 + i).Par(kComp).Luid(100 + i).Flags(1)), nullptr);
    ASSERT_TRUE(cache->UpdateTrelxConTable(1000 + i, 100 + i, 0, "", 0, "test"));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::jthread> threads;
  threads.emplace_back([&] {
    for (std::int32_t round = 0; round < 30; ++round) {
      for (std::int32_t i = 0; i < kPanels; ++i) {
        const std::int32_t id = 1 + round * kPanels + i;
        cache->Links_AddLinkInfo(Link(id, 1000 + i, i % 2 == 0 ? kTcpPort : kServer2Port, kLinkCatConnServPort),
                                 "t1", "T");
        if (i % 3 == 0) cache->Links_DeleteLinkInfo(id, "t1", "T");
        if (i % 3 == 1) cache->Links_DeleteLinkInfo2(id, "t1", "T");
      }
    }
  });
  threads.emplace_back([&] {
    for (std::int32_t round = 0; round < 30; ++round) cache->RefreshTrelx_Tables(0);
  });
  threads.emplace_back([&] {
    for (std::int32_t round = 0; round < 60; ++round) {
      cache->UpdateConServOnOff(round % 2 == 0 ? kServer : kServer2, round % 4 < 2, "t3");
      cache->GetLinks_GetReserveServersForDevice(1000 + round % kPanels, true);
    }
  });
  threads.clear();
  EXPECT_LT(std::chrono::steady_clock::now(), deadline);
  TakePendingCalls();
}

}  // namespace object_links_test
}  // namespace qardoa::krn
