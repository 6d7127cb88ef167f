#include "kernel/objcache/device_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;

constexpr std::int16_t kDfTestOn = 0x01;
constexpr std::int16_t kDfTestOnOpen = 0x09;

class DeviceFields : public CacheTest {
 protected:
  void TearDown() override {
    kcusts.store(nullptr);
    KrnUseOnlyOwnHw.store(false);
    KrnCompId.store(0);
  }

  bool SetRom(std::int32_t Id, std::uint16_t Code, std::int32_t Value, std::int16_t Offset, TDateTime Dt) {
    return cache->SetObjectRomField(Id, Code, Value, Offset, Dt);
  }

  const TKrnGPSSensorSettingLayoutB& Rom(std::int32_t Id) {
    return cache->Get_ObjectById(Id, "t")->ObjInfo.GPSSensorSettings.LayoutB;
  }

  // Every line of the named log files written today.
  static std::string NamedLog(const std::string& Name) {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::TestLogFolder())) {
      if (entry.path().filename().string().starts_with(Name + " ")) text += test::ReadFile(entry.path());
    }
    return text;
  }
};

TEST_F(DeviceFields, ZorviDeviceParamsArePackedIntoTheConnectionWord) {
  AddWith(Node(1), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.BsConnectType = 0x000000FF; });
  ASSERT_TRUE(cache->Set_ZorviDeviceParams(1, 0x0A57, 0x1C3));
  EXPECT_EQ(static_cast<std::uint32_t>(cache->Get_ObjectById(1, "t")->ObjInfo.BsConnectType), 0x0A57C300u);
  std::int32_t code = -1;
  std::int32_t fw = -1;
  ASSERT_TRUE(cache->Get_ZorviDeviceParams(1, code, fw));
  EXPECT_EQ(code, 0x0A57);
  EXPECT_EQ(fw, 0xC3);

  ASSERT_TRUE(cache->Set_ZorviDeviceParams(1, 0xFFFF, 0xFF));
  ASSERT_TRUE(cache->Get_ZorviDeviceParams(1, code, fw));
  EXPECT_EQ(code, 0xFFFF);  // unsigned, not the sign of the word
  EXPECT_EQ(fw, 0xFF);

  code = fw = 77;
  EXPECT_FALSE(cache->Set_ZorviDeviceParams(2, 1, 1));
  EXPECT_FALSE(cache->Get_ZorviDeviceParams(2, code, fw));
  EXPECT_EQ(code, 77);
}

TEST_F(DeviceFields, ModulesParamsListTheTypeDeviceChildren) {
  Add(Node(1).Sub(602));
  Add(Node(5).Par(1).Sub(718));
  AddWith(Node(6).Par(1).Sub(709), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.ExtModuleAdr = 0; });
  Add(Node(7).Par(1).Type(162).La(1));
  std::string text = "old";
  EXPECT_TRUE(cache->Get_Zorvi_ModulesParams(1, text));
  EXPECT_EQ(text, "{\"ModuleParams\":[{\"id\":5,\"flags\":31},{\"id\":6,\"flags\":1}]}");

  AddWith(Node(8).Par(1).Sub(710), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.ExtModuleAdr = 4; });
  EXPECT_TRUE(cache->Get_Zorvi_ModulesParams(1, text));
  EXPECT_THAT(text, ::testing::HasSubstr("{\"id\":8,\"flags\":3}"));

  Add(Node(20).Sub(602));
  Add(Node(21).Par(20).Type(162).La(1));
  EXPECT_FALSE(cache->Get_Zorvi_ModulesParams(20, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(cache->Get_Zorvi_ModulesParams(99, text));
}

TEST_F(DeviceFields, RomFieldsOfBalancesAndBattery) {
  AddWith(Node(1).Sub(603), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.GPSSensorSettings.LayoutB.arrObjectRom_Balance[1].dtUTC = 123.5;
    r.ObjInfo.GPSSensorSettings.LayoutB.arrObjectRom_Balance[1].dtOffset = 60;
  });
  EXPECT_TRUE(SetRom(1, 301, 500, 180, 46000.25));
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].limit, 500);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].typeOP, 1);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].dtUTC, 123.5);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].dtOffset, 60);

  EXPECT_TRUE(SetRom(1, 252, 7, 0, 0));
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[0].useLimit, 1);
  EXPECT_TRUE(SetRom(1, 252, 0, 0, 0));
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[0].useLimit, 0);

  EXPECT_TRUE(SetRom(1, 400, -35, 180, 46000.5));
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].balance, -35);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].typeOP, 2);  // the Trelx module's SIM
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].dtUTC, 46000.5);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].dtOffset, 180);
  EXPECT_EQ(+Rom(1).arrObjectRom_Balance[1].limit, 500);

  EXPECT_TRUE(SetRom(1, 450, 87, -120, 46001.0));
  EXPECT_TRUE(SetRom(1, 451, 10, 0, 0));
  EXPECT_TRUE(SetRom(1, 452, 95, 0, 0));
  const TKrnObjectRomBattery battery = Rom(1).ObjectRom_Battery;
  EXPECT_EQ(+battery.typeVal, 1);
  EXPECT_EQ(+battery.Value, 87);
  EXPECT_EQ(+battery.loLimit, 10);
  EXPECT_EQ(+battery.hiLimit, 95);
  EXPECT_EQ(+battery.dtUTC, 46001.0);
  EXPECT_EQ(+battery.dtOffset, -120);

  EXPECT_FALSE(SetRom(1, 460, 1, 0, 0));
  EXPECT_FALSE(SetRom(1, 253, 1, 0, 0));
  Add(Node(2).Sub(0));  // a device that reports no such values
  EXPECT_FALSE(SetRom(2, 250, 1, 0, 0));
  EXPECT_FALSE(SetRom(3, 250, 1, 0, 0));
  EXPECT_FALSE(cache->SetObjectRomField(250, 1, 0, nullptr, 0));
}

TEST_F(DeviceFields, RomFieldStampedNowCarriesTheOffsetInMinutes) {
  Add(Node(1).Sub(603));
  const TDateTime before = LocalToUTC(Now());
  ASSERT_TRUE(cache->SetObjectRomField(1, 250, 42));
  const TDateTime after = LocalToUTC(Now());
  const TKrnObjectRomBalanceRec rec = Rom(1).arrObjectRom_Balance[0];
  EXPECT_EQ(+rec.balance, 42);
  EXPECT_GE(+rec.dtUTC, before - 1.0 / 86400);
  EXPECT_LE(+rec.dtUTC, after + 1.0 / 86400);
  // Local time ahead of UTC, in minutes: the same as the zone's offset now.
  const double localMinusUtc = (Now() - LocalToUTC(Now())) * 24 * 60;
  EXPECT_EQ(+rec.dtOffset, static_cast<std::int16_t>(std::lround(localMinusUtc)));
}

TEST_F(DeviceFields, RomWriteWaitsForReadersAndIsRefusedUnderTheThreadsOwnRead) {
  const PKrnConfigTreeNodeRec2 node = Add(Node(1).Sub(603));
  {
    const TObjReadGuard guard(cache->Store());
    EXPECT_FALSE(cache->SetObjectRomField(250, 5, 0, node, 7));
  }
  EXPECT_THAT(testing::ErrorLog(), ::testing::HasSubstr("TkrnObjCh.SetObjectRomField(pObj)"));

  // A reader under the read lock never sees a balance without its own time stamp.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      const TObjReadGuard guard(cache->Store());
      const TKrnObjectRomBalanceRec rec = node->ObjInfo.GPSSensorSettings.LayoutB.arrObjectRom_Balance[0];
      if (rec.balance != static_cast<std::int32_t>(rec.dtUTC)) ++torn;
    }
  });
  for (std::int32_t i = 1; i <= 3000; ++i) ASSERT_TRUE(cache->SetObjectRomField(250, i, 0, node, i));
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST_F(DeviceFields, TerminalCountersOnlyOfATerminal) {
  AddWith(Node(1).Type(168).Sub(2), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.QueueCount = 3;
    r.ObjInfo.ProcessedCount = 9;
  });
  AddWith(Node(2).Type(168).Sub(1), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.QueueCount = 3; });
  std::int32_t queued = -1;
  std::int32_t sent = -1;
  EXPECT_TRUE(cache->Get_TerminalCounters(1, queued, sent));
  EXPECT_EQ(queued, 3);
  EXPECT_EQ(sent, 9);
  queued = sent = -1;
  EXPECT_FALSE(cache->Get_TerminalCounters(2, queued, sent));
  EXPECT_FALSE(cache->Get_TerminalCounters(3, queued, sent));
  EXPECT_EQ(queued, -1);
  EXPECT_EQ(sent, -1);
}

TEST_F(DeviceFields, TypeAndActivityTests) {
  AddAll({Node(1).Sub(602).Flags(kDfTestOn), Node(2).Par(1).Type(162).Sub(2)});
  struct Case {
    std::int32_t id, type, subtype;
    bool expected;
  };
  for (const Case& c : {Case{1, 157, -1, true}, Case{1, 157, 602, true}, Case{1, 157, 603, false},
                        Case{1, 162, -1, false}, Case{2, 162, 2, true}, Case{3, 157, -1, false}}) {
    EXPECT_EQ(cache->IsTypeOf(c.id, c.type, c.subtype), c.expected) << c.id << " " << c.type << " " << c.subtype;
  }
  EXPECT_TRUE(cache->IsActiveDevice(1));
  EXPECT_FALSE(cache->IsActiveDevice(2));
  EXPECT_FALSE(cache->IsActiveDevice(3));
}

TEST_F(DeviceFields, ActiveChainLooksAtTwentyFourNodes) {
  // Node k has parent k - 1; nodes 1 to 6 are inactive, 7 to 30 active.
  for (std::int32_t id = 1; id <= 30; ++id) Add(Node(id).Par(id - 1).Flags(id <= 6 ? 0 : kDfTestOn));
  EXPECT_TRUE(cache->IsActiveDeviceChain(30));
  EXPECT_FALSE(cache->IsActiveDeviceChain(29));  // reaches node 6
  EXPECT_FALSE(cache->IsActiveDeviceChain(7));
  EXPECT_FALSE(cache->IsActiveDeviceChain(0));
  EXPECT_FALSE(cache->IsActiveDeviceChain(31));
  // A parent cycle of active nodes ends after the count.
  AddAll({Node(40).Par(41).Flags(kDfTestOn), Node(41).Par(40).Flags(kDfTestOn)});
  EXPECT_TRUE(cache->IsActiveDeviceChain(40));
}

TEST_F(DeviceFields, OpenedBranchDevice) {
  AddAll({Node(1).Sub(4).Flags(kDfTestOnOpen), Node(2).Par(1).Sub(3).Flags(kDfTestOn), Node(3).Par(2).Type(162).Flags(kDfTestOn),
          Node(10).Sub(4).Flags(kDfTestOn), Node(11).Par(10).Sub(3).Flags(kDfTestOn),
          Node(20).Sub(0).Flags(kDfTestOnOpen), Node(21).Par(20).Sub(205).Flags(kDfTestOn), Node(22).Par(21).Type(162),
          Node(30).Sub(50).Flags(kDfTestOnOpen), Node(31).Par(30).Type(162), Node(40).Type(152).Flags(kDfTestOnOpen),
          Node(41).Par(40).Type(162)});
  EXPECT_TRUE(cache->IsOpenedBranchDevice(3));    // 157/3 under 157/4: the parent decides
  EXPECT_FALSE(cache->IsOpenedBranchDevice(11));  // its parent is not open
  EXPECT_TRUE(cache->IsOpenedBranchDevice(22));   // a device of group 200 is its parent's
  EXPECT_TRUE(cache->IsOpenedBranchDevice(31));
  EXPECT_FALSE(cache->IsOpenedBranchDevice(41));  // no device above the loop
  EXPECT_FALSE(cache->IsOpenedBranchDevice(99));
}

TEST_F(DeviceFields, InitializedFlagFollowsTheOwnHardwareSetting) {
  AddAll({Node(1).Type(152), Node(2).Par(1), Node(3).Type(152), Node(4).Par(3),
          Node(5).Par(3).Type(156).Sub(34)});
  EXPECT_TRUE(cache->Get_IsInitializedFlag(4));
  KrnUseOnlyOwnHw.store(true);
  KrnCompId.store(1);
  EXPECT_TRUE(cache->Get_IsInitializedFlag(2));
  EXPECT_FALSE(cache->Get_IsInitializedFlag(4));
  EXPECT_TRUE(cache->Get_IsInitializedFlag(5));  // a connection server always
}

TEST_F(DeviceFields, EquipmentKindCodeUpTheTree) {
  AddAll({Node(1).Type(170).Sub(12), Node(2).Par(1), Node(3).Par(2).Type(162), Node(9).Type(152)});
  AddWith(Node(4).Par(1), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.QardoType = 5; });
  Add(Node(5).Par(4).Type(162));
  Add(Node(10).Par(9).Type(162));
  EXPECT_EQ(cache->Get_QardoTypeByObjId(3), 12);
  EXPECT_EQ(cache->Get_QardoTypeByObjId(5), 5);
  EXPECT_EQ(cache->Get_QardoTypeByObjId(10), -1);
  EXPECT_EQ(cache->Get_QardoTypeByObjId(99), -1);
}

TEST_F(DeviceFields, InfoAndLabelTexts) {
  testing::RecordingCustomerCache custs;
  custs.numById[7] = "123.4";
  AddAll({Node(1).Cust(7).Label("Склад"), Node(2).Label("Офис"), Node(3).Cust(8).Label("Дом")});
  std::string text = "old";
  EXPECT_TRUE(cache->Get_ObjInfoStr(1, text, false));
  EXPECT_EQ(text, "\"Склад\"");  // no customer cache yet
  kcusts.store(&custs);
  EXPECT_TRUE(cache->Get_ObjInfoStr(1, text, false));
  EXPECT_EQ(text, "123.4");
  EXPECT_TRUE(cache->Get_ObjInfoStr(1, text, true));
  EXPECT_EQ(text, "123.4 \"Склад\"");
  EXPECT_TRUE(cache->Get_ObjInfoStr(2, text, false));
  EXPECT_EQ(text, "\"Офис\"");
  EXPECT_TRUE(cache->Get_ObjInfoStr(3, text, false));  // a card the cache does not hold
  EXPECT_EQ(text, "\"Дом\"");
  EXPECT_FALSE(cache->Get_ObjInfoStr(4, text, true));
  EXPECT_EQ(text, "");
  EXPECT_EQ(cache->Get_LabelByCustId(7), "Склад");
  EXPECT_EQ(cache->Get_LabelByCustId(9), "");
}

TEST_F(DeviceFields, BoundsOfTheIndices) {
  EXPECT_EQ(cache->GetObjCacheBounds(), "Obj.cache is empty!");
  AddAll({Node(10).Type(152), Node(20).Par(10).Sub(602).Cust(7).Luid(5), Node(30).Par(20).Type(162).Sub(2).Cust(9)});
  EXPECT_EQ(cache->GetObjCacheBounds(),
            "Count=3[ObjIdIdx:min={10},max={30}][ObjParIdIdIdx:min={0,10},max={20,30}]"
            "[ObjTypeSubtypeIdx:min={152,0,10},max={162,2,30}][ObjCustIdIdIdx:min={0,10},max={9,30}]}"
            "[ObjLUIDIdIdx:min={0,10},max={5,20}]}");
}

TEST_F(DeviceFields, DumpWritesOneLineOfEachIndexPerNode) {
  AddWith(Node(710001).Cust(720001).Luid(730001), [](TKrnConfigTreeNodeRec2& r) {
    r.ObjInfo.GPSDATA.GPSID.SetValue("CAR-77");
  });
  Add(Node(710002).Par(710001).Type(162));
  cache->Save_Objects2file();
  EXPECT_THAT(NamedLog("Objects"), ::testing::HasSubstr("ID=710001;CustId=720001;CarId=CAR-77"));
  EXPECT_THAT(NamedLog("Objects"), ::testing::HasSubstr("ID=710002;CustId=000000;CarId=\r\n"));
  EXPECT_THAT(NamedLog("ObjectsIds"), ::testing::HasSubstr("ID=710002\r\n"));
  EXPECT_THAT(NamedLog("ObjectsCust"), ::testing::HasSubstr("CustId=720001;ID=710001;"));
  EXPECT_THAT(NamedLog("ObjectsLUID"), ::testing::HasSubstr("LUID=730001;ID=710001;"));
  EXPECT_THAT(NamedLog("ObjectsPar"), ::testing::HasSubstr("ParId=710001;ID=710002;"));
  EXPECT_THAT(NamedLog("ObjectsType"), ::testing::HasSubstr("Type=000162;ID=710002;"));
  // Index order: the card index starts with the node without a card.
  const std::string cust = NamedLog("ObjectsCust");
  EXPECT_LT(cust.find("CustId=000000;ID=710002;"), cust.find("CustId=720001;ID=710001;"));
}

}  // namespace
}  // namespace qardoa::krn
