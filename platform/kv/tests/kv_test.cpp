#include "platform/kv/kv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/kv/kv_frames.h"
#include "platform/kv/tests/kv_test_service.h"

namespace {

using qardoa::kv::test::TKvTestService;
using qardoa::kv::test::TNotedRequest;

std::vector<std::uint8_t> Command(std::uint8_t First, std::size_t Size = 4) {
  std::vector<std::uint8_t> bytes(Size);
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<std::uint8_t>(First + i);
  return bytes;
}

std::int32_t Send(std::uint32_t Handle, std::uint8_t Channel, const std::vector<std::uint8_t>& Bytes,
                  std::int32_t* Status = nullptr) {
  return SendExKV(Handle, Channel, Bytes.data(), static_cast<std::int32_t>(Bytes.size()), Status);
}

class KvLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KV_ANSWER_TIMEOUT_MS", "400", 1);
    ASSERT_TRUE(service.Start());
  }
  void TearDown() override { ::unsetenv("KV_ANSWER_TIMEOUT_MS"); }

  TKvTestService service;
};

TEST_F(KvLibrary, CommandsReachTheServiceInOrderOnOneConnection) {
  service.Answer(0, 5);
  for (std::uint8_t i = 0; i < 20; ++i) {
    std::int32_t status = -1;
    ASSERT_EQ(Send(service.Port(), static_cast<std::uint8_t>(i % 3), Command(i), &status), 0);
    EXPECT_EQ(status, 5);
  }
  const std::vector<TNotedRequest> seen = service.Requests();
  ASSERT_EQ(seen.size(), 20u);
  for (std::uint8_t i = 0; i < 20; ++i) {
    EXPECT_EQ(seen[i].Kind, qardoa::kv::kKindCommand);
    EXPECT_EQ(seen[i].Channel, i % 3);
    EXPECT_EQ(seen[i].Data, Command(i));
  }
  EXPECT_EQ(service.Connections(), 1);
}

TEST_F(KvLibrary, BusyAndRefusalComeBackAsTheServiceSaid) {
  std::int32_t status = 0;
  service.Answer(0, KV_STATUS_BUSY);
  EXPECT_EQ(Send(service.Port(), 1, Command(1), &status), 0);
  EXPECT_EQ(status, 0xFFFC);
  service.Answer(7, 0);
  EXPECT_EQ(Send(service.Port(), 1, Command(1), &status), 7);
  EXPECT_EQ(Send(service.Port(), 1, Command(1), nullptr), 7);
}

TEST_F(KvLibrary, SilenceTimesOutAndTheNextCallOpensAFreshConnection) {
  service.Answer(0, 0, true);
  EXPECT_EQ(Send(service.Port(), 1, Command(1)), KV_E_TIMEOUT);
  service.Answer(0, 9);
  std::int32_t status = 0;
  EXPECT_EQ(Send(service.Port(), 1, Command(2), &status), 0);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(service.Connections(), 2);
}

TEST_F(KvLibrary, AServiceRestartIsBridgedByReopening) {
  const std::uint16_t port = service.Port();
  ASSERT_EQ(Send(port, 1, Command(1)), 0);
  service.Stop();
  EXPECT_EQ(Send(port, 1, Command(2)), KV_E_NO_CONNECTION);
  ASSERT_TRUE(service.Start(port));
  EXPECT_EQ(Send(port, 1, Command(3)), 0);
  const std::vector<TNotedRequest> seen = service.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().Data, Command(3));
}

TEST_F(KvLibrary, ACommandOver256BytesIsRefusedUnsent) {
  EXPECT_EQ(Send(service.Port(), 1, Command(0, 257)), KV_E_TOO_LONG);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_EQ(Send(service.Port(), 1, Command(0, 256)), 0);
  ASSERT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(service.Requests()[0].Data.size(), 256u);
}

TEST_F(KvLibrary, UnusableHandlesAndArguments) {
  EXPECT_EQ(Send(0, 1, Command(1)), KV_E_NO_SERVICE);
  EXPECT_EQ(Send(70000, 1, Command(1)), KV_E_NO_SERVICE);
  EXPECT_EQ(SendExKV(service.Port(), 1, nullptr, 3, nullptr), KV_E_NO_SERVICE);
  EXPECT_EQ(SendExKV(service.Port(), 1, nullptr, -1, nullptr), KV_E_NO_SERVICE);
  TKvTestService closed;
  ASSERT_TRUE(closed.Start());
  const std::uint16_t unused = closed.Port();
  closed.Stop();
  EXPECT_EQ(Send(unused, 1, Command(1)), KV_E_NO_CONNECTION);
}

TEST_F(KvLibrary, SetFlagCarriesTheFlag) {
  EXPECT_EQ(SetFlagKV(service.Port(), nullptr, 1), 0);
  const std::vector<TNotedRequest> seen = service.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Kind, qardoa::kv::kKindFlag);
  EXPECT_EQ(seen[0].Data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST_F(KvLibrary, ConcurrentCallersShareOneConnectionAndKeepTheirOrder) {
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  std::vector<std::thread> callers;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)};
        if (Send(service.Port(), 2, bytes) != 0) ++failures[t];
      }
    });
  for (std::thread& c : callers) c.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  const std::vector<TNotedRequest> seen = service.Requests();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const TNotedRequest& r : seen) {
    ASSERT_EQ(r.Data.size(), 2u);
    EXPECT_EQ(r.Data[1], next[r.Data[0]]++);
  }
  EXPECT_EQ(service.Connections(), 1);
}

TEST(KvFrames, AnswersOutsideTheFormatAreRefused) {
  std::array<std::uint8_t, qardoa::kv::kAnswerSize> bytes = qardoa::kv::EncodeKvAnswer({3, 0xFFFC});
  const auto good = qardoa::kv::DecodeKvAnswer(bytes);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->Result, 3);
  EXPECT_EQ(good->Status, 0xFFFC);
  bytes[0] = 9;
  EXPECT_FALSE(qardoa::kv::DecodeKvAnswer(bytes));
  EXPECT_FALSE(qardoa::kv::DecodeKvAnswer(qardoa::kv::EncodeKvAnswer({-2, 0})));
}

TEST(KvFrames, RequestLengthsOutsideTheLimitsStopTheStream) {
  const std::vector<std::uint8_t> frame = qardoa::kv::EncodeKvRequest(1, 4, Command(0, 256));
  EXPECT_EQ(qardoa::kv::KvRequestSize(frame), frame.size());
  EXPECT_FALSE(qardoa::kv::KvRequestSize(std::span<const std::uint8_t>(frame).first(100)));
  std::vector<std::uint8_t> longer = qardoa::kv::EncodeKvRequest(1, 4, Command(0, 257));
  EXPECT_EQ(qardoa::kv::KvRequestSize(longer), std::size_t{0});
  const std::vector<std::uint8_t> flag = qardoa::kv::EncodeKvRequest(2, 0, Command(0, 3));
  EXPECT_FALSE(qardoa::kv::DecodeKvRequest(flag));
}

}  // namespace
