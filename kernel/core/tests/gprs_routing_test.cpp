#include "kernel/core/gprs_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gprs/gprs_sender.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/intake/device_channels.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace gprs_routing_test {

struct TRoad {
  std::string Name;
  std::int32_t ObjId = 0;
  std::string Packet;
  std::int32_t Flags = 0;
  bool Changed = false;
};

class RecordingSender : public TQZEPHGPRSSender {
 public:
  bool AddGPRSPacket(std::int32_t ObjId, const std::string& Packet) override {
    roads.push_back({"sender", ObjId, Packet, 0, false});
    return true;
  }
  bool AddGPRSPacket_011(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags) override {
    roads.push_back({"sender011", ObjId, Packet, Flags, false});
    return true;
  }
  std::vector<TRoad> roads;
};

class RecordingNetnode : public TKrnNetnodeMessageHandler {
 public:
  explicit RecordingNetnode(std::vector<TRoad>& Roads) : roads(Roads) {}
  bool AddGPRSPacket(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags, bool Changed) override {
    roads.push_back({"netnode", ObjId, Packet, Flags, Changed});
    return true;
  }
  std::vector<TRoad>& roads;
};

class RecordingGpsHandler : public TKrnGPSMessageHandler {
 public:
  bool AddMsg(std::int32_t Kind, std::int32_t Flag, const std::string& Msg, const std::string& HostInfo,
              std::int32_t Link) override {
    messages.push_back({Kind, Flag, Msg, HostInfo, Link});
    return true;
  }
  struct TMsg {
    std::int32_t Kind, Flag;
    std::string Msg, HostInfo;
    std::int32_t Link;
  };
  std::vector<TMsg> messages;
};

// Packed fields are read by value.
template <class T>
T Val(T Value) {
  return Value;
}

constexpr std::int32_t kProxy = 20;
constexpr std::int32_t kUnit = 21;
constexpr std::int32_t kPanel011 = 22;
constexpr std::int32_t kCar = 23;

class GprsRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    cache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(cache.get());
    Add(kProxy, 0, 176, 2);
    Add(kUnit, kProxy, 157, 1);
    Add(kPanel011, 0, 157, 412);
    Add(kCar, 0, 169, 2);
    TakePendingCalls();
  }
  void TearDown() override {
    KrnQZEPHGPRSSender.store(nullptr);
    KrnNetnodeMsgHandler.store(nullptr);
    KrnGPSMsgHandler.store(nullptr);
    parSendYxol_03_SMS_OnGPRS_Disconnect.store(false);
    kc.store(nullptr);
    TakePendingCalls();
  }

  void Add(std::int32_t Id, std::int32_t Parent, std::int32_t Type, std::int16_t Subtype) {
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    rec->id = Id;
    rec->parID = Parent;
    rec->objType = Type;
    rec->ObjSubtype = Subtype;
    rec->isActive = 1;
    ASSERT_NE(cache->iAddObject(*rec, "test"), nullptr);
  }
  PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return cache->Get_ObjectById(Id, "test"); }

  void Roads(bool Sender, bool Netnode) {
    KrnQZEPHGPRSSender.store(Sender ? &sender : nullptr);
    KrnNetnodeMsgHandler.store(Netnode ? &netnode : nullptr);
  }
  std::vector<TRoad> Taken() { return std::exchange(sender.roads, {}); }

  std::unique_ptr<TkrnObjCh> cache;
  RecordingSender sender;
  RecordingNetnode netnode{sender.roads};
};

TEST_F(GprsRouting, UnknownUnitWithStoredModeGoesToTheSenderOnly) {
  Roads(true, true);
  KrnSendGprsPacket(999, "P", 0, 0);
  auto roads = Taken();
  ASSERT_EQ(roads.size(), 1u);
  EXPECT_EQ(roads[0].Name, "sender");
  EXPECT_EQ(roads[0].Packet, "P");
  Roads(false, true);
  KrnSendGprsPacket(999, "P", 0, 0);
  EXPECT_TRUE(Taken().empty());
}

TEST_F(GprsRouting, OnlyTheTwoConnectionModesAreSent) {
  Roads(true, true);
  for (const std::int32_t mode : {3, -1, 7}) KrnSendGprsPacket(kPanel011, "P", 0, mode);
  KrnSendGprsPacket(999, "P", 0, 3);
  EXPECT_TRUE(Taken().empty());
  EXPECT_EQ(Val(NodeOf(kPanel011)->ObjInfo.LayoutA.GPRS_ConMode), 0);
}

TEST_F(GprsRouting, AGivenModeIsRecordedAndMarksAChange) {
  Roads(true, true);
  // An 011 panel with a mode goes to the network-node thread.
  KrnSendGprsPacket(kPanel011, "A", 5, 1);
  EXPECT_EQ(Val(NodeOf(kPanel011)->ObjInfo.LayoutA.GPRS_ConMode), 1);
  // The same mode again: a change only while the unit has no connection.
  KrnSendGprsPacket(kPanel011, "B", 5, 1);
  NodeOf(kPanel011)->Socket.dt = 46000.5;
  KrnSendGprsPacket(kPanel011, "C", 5, 1);
  const auto roads = Taken();
  ASSERT_EQ(roads.size(), 3u);
  for (const TRoad& r : roads) EXPECT_EQ(r.Name, "netnode");
  EXPECT_TRUE(roads[0].Changed);
  EXPECT_TRUE(roads[1].Changed);
  EXPECT_FALSE(roads[2].Changed);
  EXPECT_EQ(roads[2].Flags, 5);
  // No network-node thread: nothing.
  Roads(true, false);
  KrnSendGprsPacket(kPanel011, "D", 0, 2);
  EXPECT_TRUE(Taken().empty());
  // Mode 0 takes the stored mode; the 011 form follows the group or the flag.
  Roads(true, true);
  NodeOf(kPanel011)->ObjInfo.LayoutA.GPRS_ConMode = 0;
  KrnSendGprsPacket(kPanel011, "E", 3, 0);
  KrnSendGprsPacket(kCar, "F", kGprsFlag011, 0);
  KrnSendGprsPacket(kCar, "G", 0, 0);
  const auto plain = Taken();
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].Name, "sender011");
  EXPECT_EQ(plain[0].Flags, 3);
  EXPECT_EQ(plain[1].Name, "sender011");
  EXPECT_EQ(plain[2].Name, "sender");
}

TEST_F(GprsRouting, AUnitBehindAProxyWithoutALinkGetsNothing) {
  Roads(true, true);
  NodeOf(kProxy)->ObjInfo.GPSSettings.WorkMode = 1;
  KrnSendGprsPacket(kUnit, "P", 0, 0);
  EXPECT_TRUE(Taken().empty());
  // With a link the packet goes to the other kernel and takes no other road.
  NodeOf(kProxy)->ObjInfo.GPSSettings.Link = 0x7777;
  KrnSendGprsPacket(kUnit, "P", 0, 0);
  EXPECT_TRUE(Taken().empty());
  // Another work mode is no proxy.
  NodeOf(kProxy)->ObjInfo.GPSSettings.WorkMode = 2;
  KrnSendGprsPacket(kUnit, "P", 0, 0);
  EXPECT_EQ(Taken().size(), 1u);
}

TEST_F(GprsRouting, PacketForAnotherKernelUnpacksToTheWrappedText) {
  auto msg = std::make_unique<TCorraNetMessage>();
  ASSERT_TRUE(MakeGprsPacketForKernel("ID-77", "<a>Пакет</a>", *msg));
  EXPECT_EQ(msg->kod, 16486);
  TKrnMemoryStream unpacked;
  ASSERT_TRUE(DeCompressBuf(msg->Data(), unpacked, true));
  const std::string bytes(unpacked.Bytes.begin(), unpacked.Bytes.end());
  EXPECT_EQ(bytes, EncodeText("<PUID>ID-77</PUID><a>Пакет</a>", KernelCodePage()));
  EXPECT_EQ(bytes.size(), std::string("<PUID>ID-77</PUID><a></a>").size() + 5);
}

TEST_F(GprsRouting, DisconnectClearsTheConnectionAndPollsASubtype2Unit) {
  RecordingGpsHandler gps;
  KrnGPSMsgHandler.store(&gps);
  parSendYxol_03_SMS_OnGPRS_Disconnect.store(true);
  PKrnConfigTreeNodeRec2 car = NodeOf(kCar);
  car->Socket.dt = 46000;
  car->Socket.Send = 46000;
  car->Socket.addr64 = 12;
  car->ObjInfo.CmdId = 4;
  car->ObjInfo.IPaddress = 0x0100007F;
  car->ObjInfo.LayoutA.RemotePort = 5000;
  car->ObjInfo.GPSDATA.IdxLast = 17;
  car->ObjInfo.SetGPSPhone("+79001234567");
  car->State = 2;
  EventGPRS_Disconnect(car, nullptr);
  EXPECT_EQ(car->Socket.dt, 0);
  EXPECT_EQ(car->Socket.Send, 0);
  EXPECT_EQ(car->Socket.addr64, -1);
  EXPECT_EQ(Val(car->ObjInfo.CmdId), 0);
  EXPECT_EQ(Val(car->ObjInfo.IPaddress), 0u);
  EXPECT_EQ(Val(car->ObjInfo.LayoutA.RemotePort), 0);
  ASSERT_EQ(gps.messages.size(), 1u);
  EXPECT_EQ(gps.messages[0].Kind, 300);
  EXPECT_EQ(gps.messages[0].Flag, 0);
  EXPECT_EQ(gps.messages[0].Link, -1);
  EXPECT_EQ(gps.messages[0].HostInfo, "Kernel By Test");
  EXPECT_EQ(gps.messages[0].Msg,
            "<teccode>800</teccode><id>23</id><com>17</com><command>2</command><phone>+79001234567</phone>"
            "<AddInfo>Автоматический опрос после разрыва GPRS</AddInfo>");
  // Neither disarmed without shown inputs, nor another subtype, nor with the switch off.
  car->State = 3;
  EventGPRS_Disconnect(car, nullptr);
  car->State = 2;
  car->ObjSubtype = 3;
  EventGPRS_Disconnect(car, nullptr);
  car->ObjSubtype = 2;
  parSendYxol_03_SMS_OnGPRS_Disconnect.store(false);
  EventGPRS_Disconnect(car, nullptr);
  EXPECT_EQ(gps.messages.size(), 1u);
  EventGPRS_Disconnect(nullptr, nullptr);
}

TEST_F(GprsRouting, BlackBoxModeEndsOnlyForAVehicleInIt) {
  PKrnConfigTreeNodeRec2 car = NodeOf(kCar);
  TKrnGPSSetting& gps = car->ObjInfo.GPSSettings;
  StopBlackBoxLogMode(car);
  EXPECT_EQ(Val(gps.LOGDATA_Mode), 0);
  gps.LOGDATA_Mode = 2;
  gps.LOGDATA_Link = 9;
  gps.LOGDATA_Params = 3;
  gps.LOGDATA_StartDT = 46000;
  gps.LOGDATA_EndDT = 46001;
  PKrnConfigTreeNodeRec2 panel = NodeOf(kPanel011);
  panel->ObjInfo.GPSSettings.LOGDATA_Mode = 2;
  StopBlackBoxLogMode(panel);
  EXPECT_EQ(Val(panel->ObjInfo.GPSSettings.LOGDATA_Mode), 2);
  EventGPRS_Disconnect(car, nullptr);
  EXPECT_EQ(Val(gps.LOGDATA_Mode), 0);
  EXPECT_EQ(Val(gps.LOGDATA_Link), 0);
  EXPECT_EQ(Val(gps.LOGDATA_Params), 0);
  EXPECT_EQ(Val(gps.LOGDATA_StartDT), 0);
  EXPECT_EQ(Val(gps.LOGDATA_EndDT), 0);
}

}  // namespace gprs_routing_test
}  // namespace qardoa::krn
