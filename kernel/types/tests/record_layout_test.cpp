// The packed layouts other code copies, overlays and quotes offsets of.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/types/command_records.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/device_records.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {
namespace {

TEST(RecordLayout, SizesAndOffsets) {
  struct TCase {
    const char* What;
    std::size_t Actual, Expected;
  };
  const std::vector<TCase> cases = {
      {"TKrnConfigTreeNodeRec2", sizeof(TKrnConfigTreeNodeRec2), 2446},
      {"node LA", offsetof(TKrnConfigTreeNodeRec2, LA), 14},
      {"node ObjInfo", offsetof(TKrnConfigTreeNodeRec2, ObjInfo), 147},
      {"node Socket", offsetof(TKrnConfigTreeNodeRec2, Socket), 2407},
      {"node IsDeleted", offsetof(TKrnConfigTreeNodeRec2, IsDeleted), 2437},
      {"TKrnObjInfo2", sizeof(TKrnObjInfo2), 2260},
      {"TKrnGPSSetting", sizeof(TKrnGPSSetting), 1130},
      {"TKrnGprsConnParams", sizeof(TKrnGprsConnParams), 139},
      {"TKrnMsgHandlerRec", sizeof(TKrnMsgHandlerRec), 702},
      {"MHR MsgCode", offsetof(TKrnMsgHandlerRec, MsgCode), 199},
      {"MHR ChainAddress", offsetof(TKrnMsgHandlerRec, ChainAddress), 316},
      {"MHR AppCode", offsetof(TKrnMsgHandlerRec, AppCode), 700},
      {"TKrnEventHandlerRec", sizeof(TKrnEventHandlerRec), 1279},
      {"TKrnCmdQueueHandlerRec", sizeof(TKrnCmdQueueHandlerRec), 715},
      {"TKrnAlarmEventHandlerRec", sizeof(TKrnAlarmEventHandlerRec), 176},
      {"TDATAMPOMessage", sizeof(TDATAMPOMessage), 476},
      {"TGPSMessageDec", sizeof(TGPSMessageDec), 581},
      {"TGPSEvDataNew3", sizeof(TGPSEvDataNew3), 563},
      {"TRavixMsgRec", sizeof(TRavixMsgRec), 2112},
      {"TObjInfo", sizeof(TObjInfo), 118},
      {"TOrderedDeviceList", sizeof(TOrderedDeviceList), 120848},
      {"TControllerProgramm", sizeof(TControllerProgramm), 65552},
      {"TVekraKeyRec", sizeof(TVekraKeyRec), 13},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.What;
}

template <class T>
std::vector<std::uint8_t> BytesOf(const T& Record) {
  std::vector<std::uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &Record, sizeof(T));
  return bytes;
}

TEST(RecordLayout, DeviceSettingLayoutsShareTheirBytes) {
  TKrnObjInfo2 info;
  info.LayoutA.RemotePort = 0;
  info.LayoutC.capacityBattery = 0xBEEF;
  // RemotePort lies at 2208..2211, capacityBattery at 2209..2210.
  EXPECT_EQ(+info.LayoutA.RemotePort, 0x00BEEF00);
  EXPECT_EQ(info.GetRemotePort(), 0x00BEEF00);
  const auto bytes = BytesOf(info);
  EXPECT_EQ(bytes[2209], 0xEF);
  EXPECT_EQ(bytes[2210], 0xBE);
  info.LayoutD.SKDLockState = 7;
  EXPECT_EQ(+info.LayoutA.GPRS_ConMode, 7);
}

TEST(RecordLayout, SensorLayoutsShareTheirBytes) {
  TKrnGPSSensorSetting sensor;
  sensor.LayoutB.ObjectRom_Battery.typeVal = 1;
  sensor.LayoutB.ObjectRom_Battery.Value = 0x01020304;
  // Battery Value lies at 42..45 of the setting: layout A's message texts.
  EXPECT_EQ(BytesOf(sensor)[42], 0x04);
  sensor.LayoutA.VALID_VALUE = 55;
  EXPECT_EQ(sensor.GetVALID_VALUE(), 55);
  std::int32_t fromRomReserve = 0;
  std::memcpy(&fromRomReserve, BytesOf(sensor).data() + 96, 4);
  EXPECT_EQ(fromRomReserve, 55);
}

TEST(RecordLayout, SmallOverlays) {
  TKrnEventHandlerRec event;
  event.timeOnSwitsh = 10;
  event.flagCmd = 0x55;
  EXPECT_EQ(+event.timeOnSwitsh, 0x55);
  EXPECT_EQ(BytesOf(event)[1275], 0x55);

  TKrnSocket socket;
  socket.addr64 = 0x1122334455667788;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(socket.addr), 0x1122334455667788u);
}

TEST(RecordLayout, InvalidateClearsTheWholeNode) {
  TKrnConfigTreeNodeRec2 node;
  std::memset(static_cast<void*>(&node), 0xA5, sizeof(node));
  node.IsDeleted = true;
  node.SetLABEL_("Пульт");
  HKrnConfigTreeNodeRec2::Invalidate(node);
  EXPECT_EQ(+node.id, 0);
  EXPECT_EQ(node.GetLABEL_(), "");
  EXPECT_FALSE(+node.IsDeleted);
  EXPECT_TRUE(node.XmlInfo == nullptr);
  const auto bytes = BytesOf(node);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size()));
}

TEST(RecordLayout, ZeroedMessageRecordNamesNoNode) {
  const TKrnMsgHandlerRec mhr{};
  EXPECT_EQ(+mhr.cust_id, 0);
  EXPECT_EQ(+mhr.OP_id, 0);
  EXPECT_EQ(+mhr.ShleifId, 0);
  EXPECT_TRUE(mhr.AddInfo == nullptr);
  const auto bytes = BytesOf(mhr);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(bytes.size()));
}

}  // namespace
}  // namespace qardoa::krn
