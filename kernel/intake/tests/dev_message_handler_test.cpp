#include "kernel/intake/dev_message_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/interpreter/message_catalogue.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn::testing {
namespace {

std::size_t Occurrences(const std::string& Text, const std::string& Part) {
  std::size_t n = 0;
  for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + Part.size())) ++n;
  return n;
}

// The oldest queued record, taken off the ring.
std::unique_ptr<TQueuedDevMessage> TakeQueued(TKrnDEVMessageHandler& Handler) {
  void* item = nullptr;
  if (!Handler.GetGTMsgFromBuffer(item)) return nullptr;
  return std::unique_ptr<TQueuedDevMessage>(static_cast<TQueuedDevMessage*>(item));
}

using DevMessageHandler = IntakeTest;

TEST_F(DevMessageHandler, InlineSizedMessageIsQueuedWithoutTheCallersBlock) {
  auto p = DevPacket(0, {});
  std::vector<std::uint8_t> block(kDevPacketDataSize, 0xAB);
  for (std::size_t i = 0; i < kDevPacketDataSize; ++i) p->data[i] = static_cast<std::uint8_t>(i);
  p->DataLen = 16384;
  p->AuxBuf = block.data();
  ASSERT_TRUE(handler->AddRavixMsg(*p));
  const auto queued = TakeQueued(*handler);
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->AuxBuf, nullptr);
  ASSERT_EQ(queued->InlineCount, 16384u);
  EXPECT_EQ(std::memcmp(queued->Inline.get(), p->data, 16384), 0);
}

TEST_F(DevMessageHandler, LongMessageGetsItsOwnBlockFreedAfterDecoding) {
  auto p = DevPacket(0, {});
  std::vector<std::uint8_t> block(16385);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  p->DataLen = 16385;
  p->AuxBuf = block.data();
  ASSERT_TRUE(handler->AddRavixMsg(*p));
  // The caller may reuse its block at once.
  block.assign(block.size(), 0);
  auto queued = TakeQueued(*handler);
  ASSERT_NE(queued, nullptr);
  ASSERT_NE(queued->AuxBuf, nullptr);
  EXPECT_NE(static_cast<void*>(queued->AuxBuf.get()), static_cast<void*>(block.data()));
  EXPECT_EQ(queued->AuxBuf[16384], static_cast<std::uint8_t>(16384 * 7));
  EXPECT_EQ(queued->InlineCount, 0u);

  handler->DecodeMessage(*queued);
  EXPECT_EQ(handler->WorkingCopy().AuxBuf, nullptr);
  EXPECT_EQ(handler->WorkingCopy().data[100], static_cast<std::uint8_t>(100 * 7));
}

TEST_F(DevMessageHandler, ShortMessageReadsZeroWhereAnEarlierLongerOneWas) {
  auto longer = DevPacket(0, {0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  Decode(*longer);
  auto shorter = DevPacket(0, {0x01, 0x02});
  Decode(*shorter);
  const TkrnDEVPacketHandler& w = handler->WorkingCopy();
  EXPECT_EQ(w.data[1], 0x02);
  for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(w.data[i], 0) << i;
}

TEST_F(DevMessageHandler, FullQueueRefusesTheNextMessageWithALogLine) {
  auto p = DevPacket(0, {});
  for (std::int32_t i = 0; i < 24575; ++i) ASSERT_TRUE(handler->AddRavixMsg(*p)) << i;
  const std::size_t before = Occurrences(ErrorLog(), "Ошибка добавления в буфер!");
  EXPECT_FALSE(handler->AddRavixMsg(*p));
  EXPECT_EQ(Occurrences(ErrorLog(), "Ошибка добавления в буфер!"), before + 1);
  EXPECT_EQ(handler->GetGTMsgBufferCount(), 24575);
}

TEST_F(DevMessageHandler, BatchTakesFiftyAndLeavesTheRest) {
  auto p = DevPacket(0, {0x01});
  for (std::int32_t i = 0; i < 51; ++i) ASSERT_TRUE(handler->AddRavixMsg(*p));
  const TDevBatchResult first = handler->DoBatch();
  EXPECT_EQ(first.Handled, 50);
  EXPECT_EQ(first.StartCount, 51);
  EXPECT_EQ(first.EndCount, 1);
  EXPECT_EQ(handler->fRecordsInRavix.load(), 1);
  const TDevBatchResult second = handler->DoBatch();
  EXPECT_EQ(second.Handled, 1);
  EXPECT_EQ(second.EndCount, 0);
}

TEST_F(DevMessageHandler, RunningThreadDrainsItsQueueAndFreesTheRestAtDestroy) {
  KrnThreadsDBAllowed.store(false);
  auto thread = TThread::Create<TKrnDEVMessageHandler>(main, nullptr, 1, &UnconnectedModule);
  thread->SetEnableExecWoDBConnect(true);
  auto p = DevPacket(0, {0x01});
  AddAll({Node(4000).Type(157).Sub(5).Label("Панель")});
  p->MHR.OK_id = 4000;
  for (std::int32_t i = 0; i < 51; ++i) ASSERT_TRUE(thread->AddRavixMsg(*p));
  // Every M7 message ends counted as normal or as unknown.
  const auto decoded = [&] { return thread->CountNormalMessage.load() + thread->CountUnknowMessage.load(); };
  EXPECT_TRUE(WaitUntil([&] { return decoded() >= 51 && thread->GetGTMsgBufferCount() == 0; }));
  EXPECT_EQ(decoded(), 51);
  EXPECT_EQ(thread->fShortDelay.load(), 1);
  EXPECT_EQ(thread->fLongDelay.load(), 50);
  thread.reset();
  KrnThreadsDBAllowed.store(true);
}

TEST_F(DevMessageHandler, DestroyFreesWhatStillWaits) {
  auto p = DevPacket(0, {0x01, 0x02});
  for (std::int32_t i = 0; i < 3; ++i) ASSERT_TRUE(handler->AddRavixMsg(*p));
  const std::size_t before = Occurrences(ErrorLog(), "Необработанных сообщений - 3");
  handler.reset();
  EXPECT_EQ(Occurrences(ErrorLog(), "Необработанных сообщений - 3"), before + 1);
}

// Routing by protocol byte: the decoder reached and the chain address it saw. The M7
// decoder hands the unknown code over as pm 0, which the interpreter refuses here, so it
// writes the message as unknown under the address it saw.
TMHEnd RefuseMessage(TMHFrame& F) {
  F.Result = -1;
  return TMHEnd::Stop;
}

TEST_F(DevMessageHandler, RoutesByProtocolByteAndChainAddress) {
  AddAll({Node(4000).Type(157).Sub(5).Cust(4500).Label("Панель"),
          Node(4100).Type(155).Sub(1).Label("Коммуникатор")});
  ScopedDispatch dispatch;
  dispatch.Set(0, &RefuseMessage, "");
  const addr_t producer = Chain({1, 2});
  const addr_t ad = Chain({3, 4, 5});
  struct TCase {
    std::uint8_t PType;
    std::uint8_t First;
    bool M7;
    alignas(8) addr_t Expected;  // packed: kept aligned for the text routine
  };
  for (const TCase& c : {TCase{0xC8, 0x50, true, producer}, TCase{0xC9, 0x01, false, ad},
                         TCase{0x00, 0x50, true, ad}}) {
    auto p = DevPacket(c.PType, {c.First, 0x00});
    p->ad = ad;
    p->MHR.ChainAddress = producer;
    p->MHR.ComDevId = 4000;
    p->MHR.OK_id = 4100;
    TakeTapeEvents();
    Decode(*p);
    const auto calls = Calls("xMivokMsgParser");
    const auto events = TakeTapeEvents();
    if (c.M7) {
      EXPECT_TRUE(calls.empty()) << int(c.PType);
      ASSERT_EQ(events.size(), 1u) << int(c.PType);
      EXPECT_EQ(events[0].Text.rfind(KrnAddrToStr(c.Expected), 0), 0u) << events[0].Text;
      EXPECT_EQ(events[0].Args[1], 4000) << int(c.PType);
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << int(c.PType);
    EXPECT_EQ(calls[0].Text, KrnAddrToStr(c.Expected)) << int(c.PType);
    EXPECT_EQ(calls[0].Args[0], 4000) << int(c.PType);
  }
}

TEST_F(DevMessageHandler, FirstNodeElevenDecodesForTheFormerOkId) {
  AddAll({Node(4000).Type(157).Sub(5).Label("Панель")});
  auto p = DevPacket(0, {0x01, 0x00});
  p->ad = Chain({11, 2});
  p->MHR.OK_id = 4000;
  const std::int32_t before = handler->CountNormalMessage.load() + handler->CountUnknowMessage.load();
  Decode(*p);
  EXPECT_EQ(handler->CountNormalMessage.load() + handler->CountUnknowMessage.load(), before + 1);
  const std::int32_t opId = handler->WorkingCopy().MHR.OP_id;
  EXPECT_EQ(opId, 4000);
  const std::int32_t okId = handler->WorkingCopy().MHR.OK_id;
  EXPECT_EQ(okId, -1);
}

TEST_F(DevMessageHandler, OverloadFlagsFollowTheQueue) {
  const std::string forbid = "Запрещаем рассылку сообщений клиентам из TKrnDEVMessageHandler_0 .";
  const std::string allow = "Разрешаем рассылку сообщений клиентам из TKrnDEVMessageHandler_0 .";
  struct TStep {
    bool Dev, Client;  // flags before
    std::int32_t Start, End;
    bool DevAfter, ClientAfter;
    std::size_t ForbidLines, AllowLines;
  };
  const TStep steps[] = {
      {false, false, 79, 79, false, false, 0, 0},   {false, false, 120, 93, true, true, 1, 0},
      {true, true, 93, 85, true, true, 0, 0},       {true, true, 110, 75, false, true, 0, 0},
      {true, false, 85, 70, true, false, 0, 0},     {false, true, 30, 21, false, true, 0, 0},
      {true, true, 30, 15, false, false, 0, 1},     {true, false, 0, 0, false, false, 0, 0},
  };
  for (const TStep& s : steps) {
    DevQueueOverloaded.store(s.Dev);
    ClientNoticesSuppressed.store(s.Client);
    const std::string before = InfoLog();
    handler->ControlOverload(s.Start, s.End);
    const std::string after = InfoLog();
    EXPECT_EQ(DevQueueOverloaded.load(), s.DevAfter) << s.Start << "/" << s.End;
    EXPECT_EQ(ClientNoticesSuppressed.load(), s.ClientAfter) << s.Start << "/" << s.End;
    EXPECT_EQ(Occurrences(after, forbid) - Occurrences(before, forbid), s.ForbidLines) << s.Start << "/" << s.End;
    EXPECT_EQ(Occurrences(after, allow) - Occurrences(before, allow), s.AllowLines) << s.Start << "/" << s.End;
  }
}

TEST(DevMessageTexts, PanelMessageTextAndNonZeroCount) {
  const std::uint8_t two[] = {0x12, 0x00};
  const std::uint8_t four[] = {0xD0, 0xFF, 0x00, 0x00};
  const std::uint8_t other[] = {0xD0, 0xFF, 0x00, 0x01};
  EXPECT_EQ(ConvertpppkMsg2Text(two, 2), KrnEventCodeToStr(292));
  EXPECT_EQ(ConvertpppkMsg2Text(four, 4), KrnEventCodeToStr(287));
  EXPECT_EQ(ConvertpppkMsg2Text(other, 4), "D0FF0001");

  std::vector<std::uint8_t> buf(kDevPacketDataSize + 8, 1);
  bool first = false;
  EXPECT_EQ(CountNonZeroBytes(buf.data(), 16380, 100, first), 4) << "nothing read at 16,384 or above";
  EXPECT_TRUE(first);
  EXPECT_EQ(CountNonZeroBytes(buf.data(), -1, 5, first), 0);
  EXPECT_FALSE(first);
  EXPECT_EQ(CountNonZeroBytes(buf.data(), 16384, 5, first), 0);
  EXPECT_FALSE(first);
}

TEST_F(DevMessageHandler, RtProtocolDevices) {
  AddAll({Node(4200).Type(157).Sub(12), Node(4201).Type(157).Sub(13)});
  struct TCase {
    std::int32_t Qardo, Ut, OpSub;
    bool Rt;
  };
  for (const TCase& c : {TCase{5, 0, 0, true}, TCase{18, 0, 0, true}, TCase{24, 4200, 0, true},
                         TCase{24, 4201, 0, false}, TCase{7, 0, 410, true}, TCase{7, 0, 411, false}}) {
    TKrnMsgHandlerRec r{};
    r.QardoType = c.Qardo;
    r.UT_id = c.Ut;
    r.OPSubtype = c.OpSub;
    EXPECT_EQ(IsRtProtocolDevice(r), c.Rt) << c.Qardo << "/" << c.Ut << "/" << c.OpSub;
    if (c.Ut == 4201) {
      const std::int32_t utSubtype = r.UTSubtype;
      EXPECT_EQ(utSubtype, 13);
    }
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
