#include "kernel/types/channel_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(ChannelPackets, DevicePacketIsNaturallyAligned) {
  EXPECT_EQ(alignof(TkrnDEVPacketHandler), alignof(std::int64_t));
  EXPECT_EQ(offsetof(TkrnDEVPacketHandler, DataLen), 32u);  // after 4 bytes of padding
  EXPECT_EQ(offsetof(TkrnDEVPacketHandler, data), 48u);
}

TEST(ChannelPackets, DevicePacketPayloadStaysInsideItsBuffers) {
  auto packet = std::make_unique<TkrnDEVPacketHandler>();
  packet->AuxBuf = nullptr;
  packet->DataLen = 10;
  EXPECT_EQ(packet->Payload().data(), packet->data);
  EXPECT_EQ(packet->Payload().size(), 10u);
  packet->DataLen = -1;
  EXPECT_TRUE(packet->Payload().empty());
  packet->DataLen = 20000;  // longer than data and no outside buffer
  EXPECT_TRUE(packet->Payload().empty());
  std::vector<std::uint8_t> longer(20000);
  packet->AuxBuf = longer.data();
  EXPECT_EQ(packet->Payload().data(), longer.data());
  EXPECT_EQ(packet->Payload().size(), 20000u);
}

TEST(ChannelPackets, RawGsmSettersKeepToTheirFields) {
  auto packet = std::make_unique<TGSMPacketHandler>();
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->fGsmDT.Bytes[0] = 7;
  std::vector<std::uint8_t> number(40);
  for (std::size_t i = 0; i < number.size(); ++i) number[i] = static_cast<std::uint8_t>('0' + i % 10);
  packet->SetGsmSourceNBytes(number.data(), 40);
  EXPECT_EQ(packet->fGsmSourceN.Bytes[0], 25);
  EXPECT_EQ(packet->GetGsmSourceN(), "0123456789012345678901234");
  EXPECT_EQ(packet->fGsmDT.Bytes[0], 7);  // the next field's length byte

  std::memset(packet->data, 0xC3, sizeof packet->data);
  const std::vector<std::uint8_t> text(200, 'x');
  packet->SetGsmDataBytes(text.data(), 200);
  EXPECT_EQ(packet->fGsmData.Bytes[0], 180);
  EXPECT_EQ(packet->GetGsmData(), std::string(180, 'x'));
  for (std::uint8_t b : packet->data) ASSERT_EQ(b, 0xC3);

  packet->SetGsmSCBytes(number.data(), -3);
  EXPECT_EQ(packet->fGsmSC.Bytes[0], 0);
}

TEST(ChannelPackets, GsmTextPropertiesCutToCapacity) {
  auto packet = std::make_unique<TGPSPacketHandler>();
  packet->SetGsmData(std::string(300, 'a'));
  EXPECT_EQ(packet->GetGsmData().size(), 180u);
  packet->SetGsmDT("17.12.26 10:00");
  EXPECT_EQ(packet->GetGsmDT(), "17.12.26 10:00");
  packet->len = 65535;
  EXPECT_EQ(packet->DataBytes().size(), kDevPacketDataSize);
  packet->LaLen = 255;
  EXPECT_EQ(packet->LaBytes().size(), 255u);
}

TEST(ChannelPackets, NetnodeCommandInfoKeeps255) {
  auto packet = std::make_unique<TkrnNetnodePacketHandlerRec>();
  packet->SetCmdInfo(std::string(300, 'c'));
  EXPECT_EQ(packet->GetCmdInfo(), std::string(255, 'c'));
  packet->DataLen = 4096;
  EXPECT_EQ(packet->DataBytes().size(), 2048u);
}

}  // namespace
}  // namespace qardoa::krn
