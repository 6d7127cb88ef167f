#include "kernel/objcache/conn_server_routing.h"

#include <gtest/gtest.h>

#include "kernel/globals/default_device_key.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace conn_server_routing_test {

using testing::CacheTest;
using testing::Node;

constexpr std::int32_t kComp = 1;
constexpr std::int32_t kServer = 50;
constexpr std::int32_t kTcpPort = 51;
constexpr std::int32_t kUdpPort = 52;
constexpr std::int32_t kPanel = 100;

class ConnServRouting : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    AddAll({Node(kComp).Type(152).Flags(1), Node(kServer).Par(kComp).Type(156).Sub(34).Flags(1),
            Node(kTcpPort).Par(kServer).Type(156).Sub(36).Flags(1), Node(kUdpPort).Par(kServer).Type(156).Sub(35).Flags(1),
            Node(kPanel).Par(kComp).Luid(7).Flags(1)});
  }
  void TearDown() override { TakePendingCalls(); }

  void PortLink(std::int32_t Id, std::int32_t Panel, std::int32_t Port) {
    ASSERT_TRUE(cache->Links_AddLinkInfo(TLinksTableRec{Id, Panel, Port, 9, 1}, "test", "T"));
  }

  // The panel's row with exactly these channels, in slot order.
  void Row(std::int32_t Panel, const Tabc& Channels, std::string_view Key = "") {
    ASSERT_TRUE(cache->UpdateTrelxConTable(Panel, 7, 0, Key, 0, "test"));
    const SyncWriteGuard guard(cache->Store().Lock());
    TTrelxConTableRec* row = cache->TrelxConTable().iRowOf(Panel);
    ASSERT_NE(row, nullptr);
    for (std::size_t i = 0; i < 8; ++i) {
      row->RCD[i] = TReserveComDevInfo{};
      if (i < Channels.size()) row->RCD[i].DevId = Channels[i];
    }
  }

  TTrelxConTableRec RowOf(std::int32_t Panel) {
    TTrelxConTableRec row{};
    EXPECT_TRUE(cache->GetRowFromTrelxConTable(Panel, row, "test", false));
    return row;
  }

  Tabc ChannelsOf(std::int32_t Panel) {
    Tabc ids;
    for (const TReserveComDevInfo& slot : RowOf(Panel).RCD) {
      if (slot.DevId != 0) ids.push_back(slot.DevId);
    }
    return ids;
  }
};

TEST_F(ConnServRouting, SwitchingAServerOffAndOnMovesItInTheChannelLists) {
  AddAll({Node(kPanel + 1).Par(kComp).Luid(8).Flags(1)});
  PortLink(1, kPanel, kTcpPort);
  PortLink(2, kPanel + 1, kUdpPort);
  Row(kPanel, {201, 202, kServer, 203, 204});
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    SetRowComDevId(*cache->TrelxConTable().iRowOf(kPanel), kServer);
  }
  Row(kPanel + 1, {kServer, 211, 212, 213, 214, 215, 216, 217});
  EXPECT_EQ(cache->UpdateConServOnOff(kServer, false, "test"), 2);
  EXPECT_EQ(ChannelsOf(kPanel), (Tabc{201, 202, 203, 204}));
  EXPECT_EQ(RowOf(kPanel).ComDevId, -1);
  EXPECT_EQ(ChannelsOf(kPanel + 1), (Tabc{211, 212, 213, 214, 215, 216, 217}));
  EXPECT_FALSE(cache->UpdateInProgress());
  // On again: a free slot takes it; the full list of the other panel is not counted.
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    cache->TrelxConTable().iRowOf(kPanel + 1)->RCD[7].DevId = 218;
  }
  EXPECT_EQ(cache->UpdateConServOnOff(kServer, true, "test"), 1);
  EXPECT_EQ(ChannelsOf(kPanel), (Tabc{201, 202, 203, 204, kServer}));
  // Already listed: counted, nothing changes.
  EXPECT_EQ(cache->UpdateConServOnOff(kServer, true, "test"), 1);
  EXPECT_EQ(ChannelsOf(kPanel), (Tabc{201, 202, 203, 204, kServer}));
}

TEST_F(ConnServRouting, ServerFirmwareVersionAgainstAMinimum) {
  struct Case {
    const char* version;
    std::int32_t major, minor;
    bool expected;
  };
  const Case cases[] = {
      {"2.15.3", 2, 14, true}, {"2.15.3", 2, 16, false}, {"2.15.3", 2, 15, true}, {"2", 2, 0, false},
      {"3.0", 2, 99, true},    {"v1-20", 1, 20, true},   {"", 0, 0, false},       {"99999999999.1", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cache->Get_ObjectById(kServer, "test")->ObjInfo.SetHWVersion(c.version);
    EXPECT_EQ(cache->CheckConnServVersion(kServer, c.major, c.minor), c.expected);
  }
  cache->Get_ObjectById(kPanel, "test")->ObjInfo.SetHWVersion("9.9");
  EXPECT_FALSE(cache->CheckConnServVersion(kPanel, 1, 0));
  EXPECT_FALSE(cache->CheckConnServVersion(0, 1, 0));
}

TEST_F(ConnServRouting, PanelsBehindAPort) {
  // Children of the port in id order; the walk with CheckLUID ends at 302.
  AddAll({Node(301).Par(kTcpPort).Luid(1).Flags(1), Node(302).Par(kTcpPort).Flags(1),
          Node(303).Par(kTcpPort).Luid(3).Flags(1), Node(304).Par(kComp).Luid(4).Flags(1),
          Node(305).Par(kComp).Luid(5)});
  PortLink(1, 304, kTcpPort);
  PortLink(2, 301, kTcpPort);
  PortLink(3, 305, kTcpPort);
  Tabc list{999};
  EXPECT_EQ(cache->GetConnServPortDevList(kTcpPort, list, true, true, false, false), 2);
  EXPECT_EQ(list, (Tabc{301, 304}));
  EXPECT_EQ(cache->GetConnServPortDevList(kTcpPort, list, true, false, false, false), 4);
  EXPECT_EQ(list, (Tabc{301, 302, 303, 304}));
  // Without the active check the inactive panel is taken too.
  EXPECT_EQ(cache->GetConnServPortDevList(kTcpPort, list, true, false, true, false), 5);
  EXPECT_EQ(list, (Tabc{301, 302, 303, 304, 305}));
  // Only panels of the 011 group.
  cache->Get_ObjectById(303, "test")->ObjSubtype = 412;
  EXPECT_EQ(cache->GetConnServPortDevList(kTcpPort, list, true, false, false, true), 1);
  EXPECT_EQ(list, (Tabc{303}));
  // An inactive forerunner shuts the whole chain.
  cache->Get_ObjectById(kServer, "test")->isActive = 0;
  EXPECT_EQ(cache->GetConnServPortDevList(kTcpPort, list, true, false, false, false), 1);
  EXPECT_EQ(list, (Tabc{304}));
  EXPECT_EQ(cache->GetConnServPortDevList(0, list, true, false, false, false), -1);
  Tabc untouched{5};
  EXPECT_EQ(cache->GetConnServPortList(kServer, untouched), -1);
  EXPECT_EQ(untouched, (Tabc{5}));
}

TEST_F(ConnServRouting, LinkQuestionsAboutAPanel) {
  std::int32_t kinds = -1;
  EXPECT_FALSE(cache->IsConfiguredUseConnServ(kPanel, kinds));
  EXPECT_EQ(kinds, 0);
  PortLink(1, kPanel, kUdpPort);
  EXPECT_TRUE(cache->IsConfiguredUseConnServ(kPanel, kinds));
  EXPECT_EQ(kinds, 2);
  EXPECT_TRUE(cache->IsConnServByUDP(kPanel));
  EXPECT_FALSE(cache->IsConnServTCPDevice(kPanel, 0));
  PortLink(2, kPanel, kTcpPort);
  EXPECT_TRUE(cache->IsConfiguredUseConnServ(kPanel, kinds));
  EXPECT_EQ(kinds, 3);
  EXPECT_TRUE(cache->IsConnServTCPDevice(kPanel, 0));
  // A link straight to the server counts as TCP, not as a port kind.
  AddAll({Node(kPanel + 1).Par(kComp).Luid(8).Flags(1)});
  PortLink(3, kPanel + 1, kServer);
  EXPECT_TRUE(cache->IsConnServTCPDevice(kPanel + 1, 0));
  EXPECT_FALSE(cache->IsConfiguredUseConnServ(kPanel + 1, kinds));
  // Ports of the panel: distinct, existing, zone 0 or 27, active with an active parent.
  AddAll({Node(53).Par(kServer).Type(156).Sub(36).Flags(1)});
  cache->Get_ObjectById(53, "test")->ZONE_ID = 5;
  PortLink(4, kPanel, 53);
  PortLink(5, kPanel, kTcpPort);
  PortLink(6, kPanel, 999);
  EXPECT_EQ(cache->GetConnServPortListByDevice(kPanel, false), (Tabc{kUdpPort, kTcpPort}));
  cache->Get_ObjectById(kServer, "test")->isActive = 0;
  EXPECT_TRUE(cache->GetConnServPortListByDevice(kPanel, true).empty());
  EXPECT_TRUE(cache->GetConnServPortListByDevice(0, false).empty());
}

TEST_F(ConnServRouting, ConnectedThroughAServer) {
  std::int32_t server = 0;
  EXPECT_FALSE(cache->IsConnectedThroughCS(kPanel, server, true));
  EXPECT_EQ(server, -1);
  AddAll({Node(60).Par(kComp).Type(156).Sub(34).Flags(1)});
  Row(kPanel, {201, kServer, 60});
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    TTrelxConTableRec* row = cache->TrelxConTable().iRowOf(kPanel);
    SetRowComDevId(*row, 0);
    row->RCD[2].State = kChnGood;
  }
  // Without the search the row's value stays.
  EXPECT_FALSE(cache->IsConnectedThroughCS(kPanel, server, false));
  EXPECT_EQ(server, 0);
  const auto reset = [&] {
    const SyncWriteGuard guard(cache->Store().Lock());
    SetRowComDevId(*cache->TrelxConTable().iRowOf(kPanel), 0);
  };
  // Nothing online: the first used slot, which is no server.
  for (const std::int32_t dev : {kServer, 60}) cache->Get_ObjectById(dev, "test")->isActive = 0;
  EXPECT_FALSE(cache->IsConnectedThroughCS(kPanel, server, true));
  EXPECT_EQ(server, 201);
  EXPECT_EQ(RowOf(kPanel).ComDevId, 201);
  // A good online channel before an untested one, whatever their order.
  reset();
  for (const std::int32_t dev : {kServer, 60}) cache->Get_ObjectById(dev, "test")->isActive = 1;
  EXPECT_TRUE(cache->IsConnectedThroughCS(kPanel, server, true));
  EXPECT_EQ(server, 60);
  reset();
  cache->Get_ObjectById(60, "test")->isActive = 0;
  EXPECT_TRUE(cache->IsConnectedThroughCS(kPanel, server, true));
  EXPECT_EQ(server, kServer);
  EXPECT_EQ(RowOf(kPanel).ComDevId, kServer);
}

TEST_F(ConnServRouting, GprsSwitchOnKeyAndControlParameter) {
  SetKrnDefaultDeviceKey({0x01020304u, 0xA0B0C0D0u, 0u, 0xFFFFFFFFu});
  KrnDefaultGprsAnswerTimeout.store(0);
  PortLink(1, kPanel, kTcpPort);
  std::int32_t param = -7;
  // The stored key starts with a zero byte: the default key.
  Row(kPanel, {kServer}, "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(cache->GetGPRS_OnParams(kPanel, param), "01020304A0B0C0D000000000FFFFFFFF");
  std::int32_t timeout = 1;
  std::int32_t expected = 0;
  std::int32_t scaled = 0;
  GetQrdDevVersionInfo(timeout, expected, scaled, "");
  EXPECT_EQ(param, expected);
  Row(kPanel, {kServer}, "A0112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(cache->GetGPRS_OnParams(kPanel, param), "A0112233445566778899AABBCCDDEEFF");
  // The unit's own time-out and version decide the parameter.
  cache->Get_ObjectById(kPanel, "test")->ObjInfo.LayoutA.GPRS_AnswerTimeout = 8;
  cache->Get_ObjectById(kPanel, "test")->ObjInfo.SetHWVersion("QRD11A1.9");
  timeout = 8;
  GetQrdDevVersionInfo(timeout, expected, scaled, "QRD11A1.9");
  cache->GetGPRS_OnParams(kPanel, param);
  EXPECT_EQ(param, expected);
  // Not a TCP device: the default key whatever is stored.
  AddAll({Node(kPanel + 1).Par(kComp).Luid(8).Flags(1)});
  Row(kPanel + 1, {kServer}, "A0112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(cache->GetGPRS_OnParams(kPanel + 1, param), "01020304A0B0C0D000000000FFFFFFFF");
  param = -7;
  EXPECT_EQ(cache->GetGPRS_OnParams(999, param), "");
  EXPECT_EQ(param, -7);
  SetKrnDefaultDeviceKey({0, 0, 0, 0});
}

TEST_F(ConnServRouting, PortKindInUseWithAServer) {
  std::int32_t kind = 0;
  EXPECT_FALSE(cache->CheckUsingCS(kPanel, kind, true));
  PortLink(1, kPanel, kUdpPort);
  PortLink(2, kPanel, kTcpPort);
  Row(kPanel, {kServer});
  // No current channel: only with DoSetComDevId, from a fresh slot; the row stays.
  EXPECT_FALSE(cache->CheckUsingCS(kPanel, kind, false));
  EXPECT_TRUE(cache->CheckUsingCS(kPanel, kind, true));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(RowOf(kPanel).ComDevId, -1);
  cache->Get_ObjectById(kServer, "test")->State = 105;
  EXPECT_FALSE(cache->CheckUsingCS(kPanel, kind, true));
  // A current server: UDP when configured and present, else TCP.
  {
    const SyncWriteGuard guard(cache->Store().Lock());
    SetRowComDevId(*cache->TrelxConTable().iRowOf(kPanel), kServer);
  }
  kind = 0;
  EXPECT_TRUE(cache->CheckUsingCS(kPanel, kind, false));
  EXPECT_EQ(kind, 2);
  cache->Get_ObjectById(kUdpPort, "test")->objType = 163;
  EXPECT_TRUE(cache->CheckUsingCS(kPanel, kind, false));
  EXPECT_EQ(kind, 1);
  cache->Get_ObjectById(kServer, "test")->isActive = 0;
  EXPECT_FALSE(cache->CheckUsingCS(kPanel, kind, false));
}

TEST_F(ConnServRouting, ValidTrelxDevices) {
  AddAll({Node(60).Par(kComp).Type(156).Sub(34), Node(61).Par(60).Type(156).Sub(36).Flags(1),
          Node(70).Par(kComp).Type(156).Sub(34).Flags(1), Node(71).Par(70).Type(156).Sub(36).Flags(1)});
  PortLink(1, kPanel, kTcpPort);
  PortLink(2, kPanel, 61);
  PortLink(3, kPanel, 71);
  cache->Get_ObjectById(70, "test")->IsDeleted = true;
  Tabc list{1};
  EXPECT_EQ(cache->GetValidTrelxDeviceList(kPanel, list), 1);
  EXPECT_EQ(list, (Tabc{kServer}));
  AddAll({Node(kPanel + 1).Par(kComp).Flags(1)});
  EXPECT_EQ(cache->GetValidTrelxDeviceList(kPanel + 1, list), 0);
  EXPECT_TRUE(list.empty());
}

}  // namespace conn_server_routing_test
}  // namespace qardoa::krn
