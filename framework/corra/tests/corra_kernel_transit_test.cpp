#include "framework/corra/corra_kernel_transit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/corra/tests/recording_sender.h"

namespace qardoa {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds an incoming envelope body.
class TEnvelope {
 public:
  TEnvelope& U8(std::uint8_t V) { return Raw(&V, 1); }
  TEnvelope& I16(std::int16_t V) { return Raw(&V, 2); }
  TEnvelope& U32(std::uint32_t V) { return Raw(&V, 4); }
  TEnvelope& I32(std::int32_t V) { return Raw(&V, 4); }
  TEnvelope& I64(std::int64_t V) { return Raw(&V, 8); }
  TEnvelope& Raw(const void* Data, std::size_t Size) {
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    body.insert(body.end(), bytes, bytes + Size);
    return *this;
  }
  TEnvelope& Delivery(std::uint32_t Ext) {
    return U32(77).I32(0).U8(1).U32(5).I16(19).I64(0x0100007F).I32(7001).I32(static_cast<std::int32_t>(Ext));
  }
  TCorraMsg Msg() const {
    TCorraMsg msg;
    msg.Create(kKernelTransitCode, body.data(), static_cast<std::uint32_t>(body.size()));
    std::uint32_t length = 0;
    const std::uint8_t* wire = msg.GetBuffer(length);
    TCorraMsg received;
    EXPECT_TRUE(received.Load(const_cast<std::uint8_t*>(wire), length, false));
    return received;
  }
  Bytes body;
};

TEST(KernelTransitTest, ADeliveryUnpacksTheInnerMessageWithItsSenderAndComment) {
  const std::uint8_t extension[3] = {0xEE, 0xEE, 0xEE};
  const std::uint8_t inner[9] = {0x21, 0x00, 3, 0, 0, 0, 'a', 'b', 'c'};
  TCorraMsg envelope = TEnvelope().Delivery(3).Raw(extension, 3).Raw(inner, 9).Msg();
  TCorraMsg got;
  std::uint32_t link = 0;
  std::int16_t app = 0;
  ASSERT_TRUE(KernelTransit_Unpack(envelope, got, link, app));
  EXPECT_EQ(link, 5u);
  EXPECT_EQ(app, 19);
  EXPECT_EQ(got.Code(), 0x21);
  EXPECT_EQ(got.GetString(3), "abc");
  EXPECT_EQ(got.Comment(), "kernel-transit#77 from rekon link#5 (127.0.0.1:7001)");
  EXPECT_NE(envelope.Descr().find("sender.link=5;"), std::string::npos);
}

TEST(KernelTransitTest, ATwoByteInnerMessageIsACodeWithoutBody) {
  const std::uint8_t inner[2] = {0x05, 0x00};
  TCorraMsg envelope = TEnvelope().Delivery(0).Raw(inner, 2).Msg();
  TCorraMsg got;
  std::uint32_t link = 0;
  std::int16_t app = 0;
  ASSERT_TRUE(KernelTransit_Unpack(envelope, got, link, app));
  EXPECT_EQ(got.Code(), 5);
  EXPECT_EQ(got.Capacity(), 0u);
}

TEST(KernelTransitTest, MalformedOrEmptyDeliveriesGiveFalseAndAnEmptyInner) {
  struct TCase {
    const char* name;
    Bytes body;
  };
  const std::uint8_t inner[6] = {0x21, 0, 0, 0, 0, 0};
  TEnvelope negative;
  negative.Delivery(0).body.resize(negative.body.size() - 4);
  negative.I32(-1).Raw(inner, 6);
  const TCase cases[] = {
      {"negative extension length", negative.body},
      {"no inner message", TEnvelope().Delivery(0).body},
      {"inner of 3 bytes", TEnvelope().Delivery(0).Raw(inner, 3).body},
      {"extension longer than the rest", TEnvelope().Delivery(100).Raw(inner, 6).body},
  };
  for (const auto& c : cases) {
    TEnvelope e;
    e.body = c.body;
    TCorraMsg envelope = e.Msg();
    TCorraMsg got;
    got.Create(0x99);  // whatever it held is released
    std::uint32_t link = 0;
    std::int16_t app = 0;
    EXPECT_FALSE(KernelTransit_Unpack(envelope, got, link, app)) << c.name;
    EXPECT_FALSE(got.HasBuffer()) << c.name;
    EXPECT_EQ(got.Code(), 0) << c.name;
  }
}

TEST(KernelTransitTest, FailureReportsRaiseWithTheTargetAndTheLowByteOfTheState) {
  TCorraMsg notFound = TEnvelope().U32(9).I32(krn::ktsLinkNotFound).U8(1).U32(44).I16(-1).I16(0x55).Msg();
  TCorraMsg got;
  std::uint32_t link = 0;
  std::int16_t app = 0;
  try {
    KernelTransit_Unpack(notFound, got, link, app);
    ADD_FAILURE();
  } catch (const EKenrelTransitFailException& e) {
    EXPECT_EQ(e.fTransId, 9u);
    EXPECT_EQ(e.fState, krn::ktsLinkNotFound);
    EXPECT_EQ(e.fTargetLink, 44u);
    EXPECT_EQ(e.fTargetApp, -1);
    EXPECT_EQ(e.fTargetCode, 0x55);
    EXPECT_STREQ(e.what(), "");
  }
  TCorraMsg cut = TEnvelope().U32(3).Msg();  // ends after "trans.id": state -1
  try {
    KernelTransit_Unpack(cut, got, link, app);
    ADD_FAILURE();
  } catch (const EKenrelTransitFailException& e) {
    EXPECT_EQ(e.fTransId, 3u);
    EXPECT_EQ(static_cast<int>(e.fState), 255);
    EXPECT_EQ(e.fTargetLink, 0u);
    EXPECT_EQ(e.fTargetApp, 0);
    EXPECT_EQ(e.fTargetCode, 0);
  }
}

using test::TRecordingSender;

TEST(KernelTransitTest, TheOutgoingEnvelopeWrapsTheWholeInnerMessage) {
  TCorraMsg inner;
  inner.Create(0x0123);
  TRecordingSender sender;
  ASSERT_TRUE(KernelTransit_Send(0xA1B2C3D4, 6, -1, inner, &sender));
  ASSERT_EQ(sender.sent.size(), 6u + 23u);
  const Bytes expected = {64,   0,    23, 0, 0, 0,                // envelope header
                          0xD4, 0xC3, 0xB2, 0xA1,                 // transaction id
                          6,    0,    0,    0,                    // target link
                          0xFF, 0xFF,                             // target application
                          0x23, 0x01,                             // inner code
                          1,                                      // version
                          0,    0,    0,    0,                    // extension length
                          0x23, 0x01, 0,    0, 0, 0};             // inner header
  EXPECT_EQ(sender.sent, expected);
  EXPECT_EQ(inner.Code(), 0x0123);  // still the caller's

  // Without a sender it goes to the kernel link, which this process does not have.
  EXPECT_FALSE(KernelTransit_Send(1, 2, 3, inner, nullptr));
}

}  // namespace
}  // namespace qardoa
