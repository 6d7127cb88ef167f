#include "kernel/types/update_packets.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qardoa::krn {
namespace {

using Packet = std::vector<std::uint8_t>;

std::uint32_t Le(const Packet& P, std::size_t At, std::size_t Width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < Width; ++i) value |= static_cast<std::uint32_t>(P[At + i]) << (8 * i);
  return value;
}

// zlib's CRC-32 of the packet with its checksum field zeroed.
std::uint32_t CheckSum(Packet P) {
  std::memset(P.data() + 4, 0, 4);
  return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), P.data(),
                                             static_cast<uInt>(P.size())));
}

struct Sent {
  std::vector<Packet> Packets;
  TPacketSendProc Proc() {
    return [this](std::span<const std::uint8_t> P) { Packets.emplace_back(P.begin(), P.end()); };
  }
};

TEST(UpdatePackets, RequestPacketLayout) {
  for (const auto& [removed, added] : std::vector<std::pair<int, int>>{{0, 1}, {3, 2}, {5, 0}}) {
    Sent sent;
    TReqUpdatePacketBuilder builder(sent.Proc(), "TKrnAlarmsHandler.FinalizeReqUpdatePacket");
    for (int i = 0; i < removed; ++i) builder.AddRemoved({100 + i, 1});
    for (int i = 0; i < added; ++i) {
      TReqRecType1 request;
      request.id = 7 + i;
      request.SetReqStatus("принята");
      builder.AddRecord(request);
    }
    ASSERT_TRUE(builder.Finalize());
    ASSERT_EQ(sent.Packets.size(), 1u);
    const Packet& packet = sent.Packets[0];
    const std::size_t size = 12 + 8 * removed + 789 * added;
    ASSERT_EQ(packet.size(), size);
    EXPECT_EQ(Le(packet, 0, 4), size);
    EXPECT_EQ(Le(packet, 4, 4), CheckSum(packet));
    EXPECT_EQ(Le(packet, 8, 2), static_cast<std::uint32_t>(removed));
    EXPECT_EQ(Le(packet, 10, 2), static_cast<std::uint32_t>(added));
    if (removed > 0) {
      EXPECT_EQ(Le(packet, 12, 4), 100u);
    }
    if (added > 0) {
      EXPECT_EQ(Le(packet, 12 + 8 * removed, 4), 7u);
    }
    EXPECT_FALSE(builder.Finalize());  // nothing left: nothing sent
    EXPECT_EQ(sent.Packets.size(), 1u);
  }
}

TEST(UpdatePackets, AlarmPacketLayout) {
  Sent sent;
  TAlarmUpdatePacketBuilder builder(sent.Proc(), "TKrnAlarmsHandler.FinalizeAlarmUpdatePacket");
  builder.AddRemoved(11);
  builder.AddRemoved(12);
  TKrnAlarmRec alarm;
  alarm.objId = 55;
  alarm.SetStatus2(std::string(200, 's'));
  builder.AddRecord(alarm);
  builder.Finalize();
  ASSERT_EQ(sent.Packets.size(), 1u);
  const Packet& packet = sent.Packets[0];
  EXPECT_EQ(packet.size(), 731u);
  EXPECT_EQ(Le(packet, 20, 4), 55u);
  EXPECT_EQ(packet[20 + 386], 128);  // Status2 keeps its first 128 characters
  EXPECT_EQ(Le(packet, 4, 4), CheckSum(packet));

  builder.AddRemoved(1);
  builder.AddRemoved(2);
  builder.AddRemoved(3);
  builder.Finalize();
  EXPECT_EQ(sent.Packets[1].size(), 12u + 4 * 3);
}

TEST(UpdatePackets, FullPartSendsAtOnce) {
  Sent sent;
  TAlarmUpdatePacketBuilder builder(sent.Proc(), "TKrnAlarmsHandler.FinalizeAlarmUpdatePacket");
  for (int i = 0; i < 2047; ++i) builder.AddRemoved(i);
  EXPECT_TRUE(sent.Packets.empty());
  builder.AddRemoved(2047);
  ASSERT_EQ(sent.Packets.size(), 1u);
  EXPECT_EQ(sent.Packets[0].size(), 12u + 4 * 2048);
  EXPECT_EQ(Le(sent.Packets[0], 12 + 4 * 2047, 4), 2047u);
  builder.AddRemoved(5000);
  EXPECT_EQ(builder.RemovedCount(), 1u);
  builder.Finalize();
  EXPECT_EQ(sent.Packets[1].size(), 16u);
  EXPECT_EQ(Le(sent.Packets[1], 12, 4), 5000u);

  TReqRecType1 request;
  TReqUpdatePacketBuilder requests(sent.Proc(), "TKrnAlarmsHandler.FinalizeReqUpdatePacket");
  for (int i = 0; i < 512; ++i) requests.AddRecord(request);
  ASSERT_EQ(sent.Packets.size(), 3u);
  EXPECT_EQ(sent.Packets[2].size(), 12u + 789 * 512);
}

TEST(UpdatePackets, MobileAlarmsToWorkstations) {
  TmpoAlarmRec alarm;
  alarm.id = 9;
  alarm.objId = 4;
  alarm.Id_Glass = 2;
  alarm.AlarmDate = 45000.25;
  alarm.AlarmFact = 3;
  alarm.OperActionId = 17;
  alarm.SetINFO("скорость");
  TKrnMpoAlarmRec wire = MpoAlarmToWire(alarm);
  EXPECT_FALSE(wire.Deleted);
  EXPECT_EQ(TDateTime{wire.EventsDate}, 45000.25);
  EXPECT_EQ(std::int32_t{wire.operaction}, 17);
  EXPECT_EQ(alarm.fINFO.Get(), "скорость");
  EXPECT_EQ(wire.fINFO.Get(), "скорость");

  // Whatever a record holds past its text does not travel.
  alarm.SetINFO("ab");
  alarm.fINFO.Bytes[10] = 0x5A;
  const TMpoAlarmWireBytes bytes = MpoAlarmWireBytes(alarm);
  EXPECT_EQ(bytes[45], 2);
  EXPECT_EQ(bytes[46], 'a');
  for (std::size_t i = 48; i < kMpoAlarmWireSize; ++i) EXPECT_EQ(bytes[i], 0) << i;

  alarm.OperActionId = 0x1234AA63;
  EXPECT_TRUE(alarm.IsRemovalMarker());
  wire = MpoAlarmToWire(alarm);
  EXPECT_TRUE(wire.Deleted);
  EXPECT_EQ(std::int32_t{wire.ID_Alarm}, 9);
  EXPECT_EQ(TDateTime{wire.AlarmDate}, 0);
}

}  // namespace
}  // namespace qardoa::krn
