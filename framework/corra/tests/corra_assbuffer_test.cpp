#include "framework/corra/corra_assbuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/corra/corra_async_handler.h"

namespace qardoa {
namespace {

TCorraMsg Part(std::uint16_t Code, std::size_t Size, std::uint8_t Fill) {
  const std::vector<std::uint8_t> body(Size, Fill);
  TCorraMsg written;
  written.Create(Code, body.data(), static_cast<std::uint32_t>(Size));
  std::uint32_t length = 0;
  const std::uint8_t* wire = written.GetBuffer(length);
  TCorraMsg received;
  EXPECT_TRUE(received.Load(const_cast<std::uint8_t*>(wire), length, false));
  return received;
}

struct TReports {
  std::vector<std::string> lines;
  TCorraAssbufferLog Func() {
    return [this](const std::string& Text, TLogLevel) { lines.push_back(Text); };
  }
};

TEST(CorraAssbufferTest, PartsOfOneCodeComeOutAsOneMessageInTheOrderPut) {
  TReports reports;
  TCorraAssbuffer buffer(reports.Func());
  buffer.Put(Part(0x70, 100, 1));
  buffer.Put(Part(0x71, 10, 9));
  buffer.Put(Part(0x70, 200, 2));
  buffer.Put(Part(0x70, 50, 3));
  buffer.Put(Part(0x70, 0, 4));  // an empty rest adds nothing

  TCorraMsg whole;
  ASSERT_TRUE(buffer.Get(0x70, whole));
  EXPECT_EQ(whole.Code(), 0x70);
  ASSERT_EQ(whole.Length(), 350u);
  std::vector<std::uint8_t> bytes(350);
  ASSERT_TRUE(whole.GetData(bytes.data(), 350));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[99], 1);
  EXPECT_EQ(bytes[100], 2);
  EXPECT_EQ(bytes[300], 3);

  TCorraMsg again;
  EXPECT_FALSE(buffer.Get(0x70, again));
  EXPECT_FALSE(again.HasBuffer());
  EXPECT_EQ(buffer.Count(), 1u);  // the other code is still under assembly
  ASSERT_GE(reports.lines.size(), 3u);
  EXPECT_EQ(reports.lines[0].rfind("new 0x0070#", 0), 0u);
  EXPECT_NE(reports.lines[2].find("/200<300"), std::string::npos);
  EXPECT_EQ(reports.lines.back().rfind("get 0x0070#", 0), 0u);
}

TEST(CorraAssbufferTest, APartlyReadPartGivesOnlyItsUnreadBytesAndClearDropsAll) {
  TReports reports;
  TCorraAssbuffer buffer(reports.Func());
  TCorraMsg part = Part(0x72, 10, 5);
  part.Skip(4);
  buffer.Put(part);
  EXPECT_EQ(part.Length(), 6u);  // the part itself is unchanged
  buffer.Clear();
  EXPECT_EQ(reports.lines.back(), "clear (1)");
  buffer.Put(Part(0x72, 3, 6));
  TCorraMsg whole;
  ASSERT_TRUE(buffer.Get(0x72, whole));
  EXPECT_EQ(whole.Length(), 3u);
}

// A link as the queue thread sees it: a handler that records what it got.
class TProbeLink : public ICorraMsgHandlerProvider, public ICorraMsgSender {
 public:
  TCorraMsgHandler handler;
  TCorraMsgHandler GetMsgHandler() override { return handler; }
  ICorraAssbuffer& Assbuffer() override { return buffer; }
  bool Send(TCorraMsg&) override { return true; }
  std::uint64_t GetHandle() override { return 1; }
  std::string GetName() override { return {}; }
  std::int16_t GetAppId() override { return 0; }
  std::string GetRemoteAddr() override { return {}; }
  std::string Info() override { return {}; }
  std::string ToString() override { return {}; }
  std::string ToPrettyString() override { return {}; }
  void Disconnect() override {}
  TCorraAssbuffer buffer{nullptr};
};

TEST(CorraAsyncHandlerTest, MessagesReachTheCurrentHandlerInOrderAndAreReleasedAfterIt) {
  TProbeLink link;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::uint16_t> codes;
  std::vector<TCorraMsg> kept;
  link.handler = [&](TCorraMsg& Msg, ICorraMsgSender&) {
    std::lock_guard guard(lock);
    codes.push_back(Msg.Code());
    if (Msg.Code() == 2) kept.push_back(std::move(Msg));  // keeps it: moves it out
    if (Msg.Code() == 3) throw Exception("handler failed");
    changed.notify_all();
    return true;
  };
  auto queue = TThread::Create<TAsyncCorraMsgHandler>(link, link);
  for (std::uint16_t code = 1; code <= 4; ++code) EXPECT_TRUE(queue->Put(Part(code, 8, 0)));
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(15), [&] { return codes.size() == 4; }));
  }
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{1, 2, 3, 4}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Length(), 8u);  // the kept message was not released by the queue

  queue->Stop();
  TCorraMsg refused = Part(9, 4, 0);
  EXPECT_FALSE(queue->Put(std::move(refused)));
  EXPECT_EQ(refused.Length(), 4u);  // still the caller's
}

}  // namespace
}  // namespace qardoa
