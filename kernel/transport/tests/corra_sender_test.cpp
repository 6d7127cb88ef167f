#include "kernel/transport/corra_sender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/tests/many_links_fixture.h"

namespace qardoa::krn {
namespace {

using testing::ManyLinksTest;
using testing::WaitUntil;

constexpr double kSenderMsPerDay = 86400000.0;

// The library's send, noted in the pending-call journal so its order against the web
// notice shows; the handle in RefusedLink answers offline.
std::atomic<std::uint64_t> RefusedLink{0};
std::int32_t NotingSend(CorraHandle Link, const void* Data, std::uint32_t Length) {
  NotePendingCall("ServerSendMsg", {static_cast<std::int64_t>(Link)});
  if (Link == RefusedLink.load()) return CORRA_E_OFFLINE;
  return ::ServerSendMsg(Link, Data, Length);
}

class CorraSenderTest : public ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    RefusedLink = 0;
    ClearRarmTermRegister();
    TakePendingCalls();
    ClearPendingAnswers();
    ClockMs = 1000.0 * kSenderMsPerDay;
  }
  void TearDown() override {
    KrnThreadsDBAllowed.store(true);
    DoneKrnCorraSender();
    Sender.reset();
    ClearRarmTermRegister();
    ClearPendingAnswers();
    ManyLinksTest::TearDown();
  }

  // The sender on a clock the test moves.
  TKrnCorraSender& StartSender() {
    IniTKrnCorraSender();
    Sender = KrnCorraSender();
    Sender->SetClock([this] { return ClockMs.load() / kSenderMsPerDay; });
    return *Sender;
  }
  void Advance(double Ms) { ClockMs.store(ClockMs.load() + Ms); }

  // Two whole passes after the ring emptied: what was due has been sent.
  void Settle() {
    ASSERT_TRUE(WaitUntil([&] { return Sender->GetGTMsgBufferCount() == 0; }));
    const std::uint64_t passes = Sender->Passes();
    ASSERT_TRUE(WaitUntil([&] { return Sender->Passes() >= passes + 2; }));
  }

  // The texts of the XML messages that arrived, in order.
  std::vector<std::string> XmlTexts(std::size_t Count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < Count; ++i) {
      const std::string line = Peer->TakePrefix("xml ");
      std::istringstream in(line.substr(std::min<std::size_t>(4, line.size())));
      int index = 0;
      std::size_t n = 0;
      std::string hex;
      in >> index >> n >> hex;
      std::vector<std::uint8_t> bytes;
      HexStr2BA(hex, bytes);
      texts.emplace_back(bytes.begin(), bytes.end());
    }
    return texts;
  }

  std::atomic<double> ClockMs{0};
  std::shared_ptr<TKrnCorraSender> Sender;
};

TEST_F(CorraSenderTest, DelayedItemWaitsForItsTimeAndHoldsNothingBehindIt) {
  Open(1);
  Set(0, 4, lcsConEstablished, 1);
  TKrnCorraSender& sender = StartSender();
  ASSERT_TRUE(sender.PushMSG(-1, Links[0].Link, -1, "<late/>", 0, 500));
  ASSERT_TRUE(sender.PushMSG(-1, Links[0].Link, -1, "<now/>", 0, 0));
  Settle();
  EXPECT_EQ(CodesArrived()[0].size(), 1u);
  EXPECT_THAT(XmlTexts(1)[0], ::testing::HasSubstr("<now/>"));
  Advance(499);
  Settle();
  EXPECT_TRUE(CodesArrived().empty()) << "1 ms early";
  Advance(1);
  Settle();
  EXPECT_EQ(CodesArrived()[0].size(), 1u);
  EXPECT_THAT(XmlTexts(1)[0], ::testing::HasSubstr("<late/>"));
}

TEST_F(CorraSenderTest, DueDelayedItemsLeaveInTheOrderTheyWereDelayed) {
  Open(1);
  Set(0, 4, lcsConEstablished, 1);
  TKrnCorraSender& sender = StartSender();
  ASSERT_TRUE(sender.PushMSG(-1, Links[0].Link, -1, "<first/>", 0, 300));
  ASSERT_TRUE(sender.PushMSG(-1, Links[0].Link, -1, "<second/>", 0, 100));
  Settle();
  Advance(400);
  Settle();
  const std::vector<std::string> texts = XmlTexts(2);
  EXPECT_THAT(texts[0], ::testing::HasSubstr("<first/>"));
  EXPECT_THAT(texts[1], ::testing::HasSubstr("<second/>"));
}

TEST_F(CorraSenderTest, FullRingAndTooLongDelayRefuseThePush) {
  KrnThreadsDBAllowed.store(false);  // parks the sender: nothing leaves the ring
  TKrnCorraSender& sender = StartSender();
  for (std::int32_t i = 0; i < kGTMsgBufferSlots - 1; ++i) ASSERT_TRUE(sender.PushMSG(-1, 0, -1, "<a/>", 0, 0)) << i;
  EXPECT_FALSE(sender.PushMSG(-1, 0, -1, "<a/>", 0, 0));
  EXPECT_FALSE(sender.PushBinData(4, 0, 0, 3, 1300, "abc"));
  // A sender that ends with items left frees them unsent and says how many.
  Sender.reset();
  DoneKrnCorraSender();
  EXPECT_TRUE(LogHas("err", "TKrnCorraSender.Destroy CorraListMSG.Count=24575"));
  KrnThreadsDBAllowed.store(true);

  TKrnCorraSender& again = StartSender();
  EXPECT_FALSE(again.PushMSG(-1, 0, -1, "<a/>", 0, 60000));
  EXPECT_TRUE(LogHas("err", "TKrnCorraSender.PushMSG Invalid argument to time encode (Delay=60000)"));
  EXPECT_TRUE(again.PushMSG(-1, 0, -1, "<a/>", 0, 59999));
  KrnRunning.store(false);
  EXPECT_FALSE(again.PushMSG(-1, 0, -1, "<a/>", 0, 0));
  KrnRunning.store(true);
}

TEST_F(CorraSenderTest, DataItemTakesTheWholeStreamUnlessALimitCutsIt) {
  Open(1);
  Set(0, 4, lcsConEstablished, 1);
  TKrnCorraSender& sender = StartSender();
  TKrnMemoryStream stream;
  stream.Bytes.assign(1000, 0x41);
  stream.Position = 700;
  // The compressed block starts with the raw count.
  const std::pair<std::int64_t, const char*> cases[] = {{0, "E8030000"}, {5000, "E8030000"}, {300, "2C010000"}};
  for (const auto& [limit, count] : cases) {
    ASSERT_TRUE(sender.PushMSData(&stream, 1281, Links[0].Link, "", limit));
    Settle();
    const auto got = Arrivals()[0];
    ASSERT_EQ(got.size(), 1u) << limit;
    EXPECT_EQ(got[0].Hex.substr(12, 8), count) << limit;
  }
  EXPECT_FALSE(sender.PushMSData(nullptr, 1281, Links[0].Link, "", 0));
}

TEST_F(CorraSenderTest, StatePacketGoesToTheWebNoticeFirstThenToTheStateCodes) {
  const std::int16_t codes[] = {4, 6, 12, 15, 24, 25, 26, 29, 30, 99, 155, 20, 7};
  Open(std::size(codes));
  for (std::size_t i = 0; i < std::size(codes); ++i) Set(i, codes[i], lcsInitial);
  TKrnCorraSender& sender = StartSender();
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &NotingSend);
  TakePendingCalls();
  const std::uint8_t packet[12] = {1, 2, 3};
  ASSERT_TRUE(sender.PushBinData(-1, 0, 3, sizeof packet, kUpdateStatesPacketCode, packet));
  Settle();
  const std::vector<TPendingCall> calls = TakePendingCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].Name, "WardexAPI_2.NotyState");
  EXPECT_EQ(calls[0].Text, "krn_thruStateUpdater");
  const auto got = CodesArrived();
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    const bool stateCode = i < 11;
    EXPECT_EQ(got.count(static_cast<std::int32_t>(i)), stateCode ? 1u : 0u) << codes[i];
  }
}

TEST_F(CorraSenderTest, BinaryByCodeServesTheOthersWhenOneLinkFails) {
  Open(3);
  for (std::size_t i = 0; i < 3; ++i) Set(i, 4, lcsConEstablished, 1);
  // Registry order decides the index in the log line.
  std::vector<std::uint64_t> order;
  for (const TLinkInfo& R : testing::ListedLinks()) order.push_back(std::uint64_t{R.link});
  RefusedLink = order[1];
  TKrnCorraSender& sender = StartSender();
  TCorraCallSwap swap(KrnCorraCalls().ServerSendMsg, &NotingSend);
  ASSERT_TRUE(sender.PushBinData(4, 0, 0, 3, 1300, "abc"));
  Settle();
  EXPECT_TRUE(LogHas("err", "KZS.SendBinDataToClientsByApCode(idx=1) Код ошибки=-3"));
  RefusedLink = 0;
  std::erase_if(Links, [&](const auto& L) { return L.Link == order[1]; });
  const auto got = CodesArrived();
  EXPECT_EQ(got.size(), 2u);
  for (const auto& [peer, list] : got) EXPECT_EQ(list, (std::vector<std::int32_t>{1300})) << peer;
  const std::uint8_t big[65531] = {};
  EXPECT_FALSE(TKrnCorraSender::SendBinDataToClientByLink(Links[0].Link, 1300, sizeof big, big));
}

TEST_F(CorraSenderTest, TerminalTextWithBalanceToTheOtherTerminals) {
  Open(3);
  for (std::size_t i = 0; i < 3; ++i) {
    Set(i, 4, lcsConEstablished, 1);
    ASSERT_TRUE(UpdateRarmTermRegister(Links[i].Link, true));
  }
  EXPECT_FALSE(UpdateRarmTermRegister(Links[0].Link, true));
  TKrnCorraSender& sender = StartSender();
  ASSERT_TRUE(sender.PushTermData("<SOURCE>x</SOURCE>", Links[0].Link, true));
  Settle();
  const auto got = CodesArrived();
  EXPECT_EQ(got.at(0), (std::vector<std::int32_t>{kTerminalMessageCode}));
  EXPECT_EQ(got.at(1), (std::vector<std::int32_t>{kTerminalBalanceCode, kTerminalMessageCode}));
  EXPECT_EQ(got.at(2), (std::vector<std::int32_t>{kTerminalBalanceCode, kTerminalMessageCode}));
  // Without its own link the text goes to the terminals only.
  EXPECT_EQ(DoUpdateRARMTermInfo("Источник", "Данные", 5, 0, false, kNoLink32), 1);
  Settle();
  EXPECT_EQ(CodesArrived().size(), 3u);
}

TEST_F(CorraSenderTest, PendingSoundsReachTheOperatorsEstablishedWorkstationsOnce) {
  InitKrnCache(100);
  Open(5);
  Set(0, 4, lcsConEstablished, 7);
  Set(1, 4, lcsConEstablished, 8);
  Set(2, 4, lcsConEstablished, 7);
  Set(3, 24, lcsConEstablished, 7);
  Set(4, 4, lcsUserRegistered, 7);
  // Operator 7's program 4 sounds event 1200; the waiting entry is its card 200.
  ASSERT_TRUE(kc.load()->LinksSound_AddLinkInfo(TLinksSoundsByProfileTableRec{1200, 7, 4}));
  ASSERT_TRUE(kc.load()->GetLinksSound_GetAllProfileByEvent(1200, 200));
  StartSender();
  Advance(kSenderSoundPeriodMs);
  Settle();
  Settle();
  const auto got = Arrivals();
  ASSERT_EQ(got.size(), 2u);
  for (const std::int32_t peer : {0, 2}) {
    ASSERT_EQ(got.at(peer).size(), 1u) << peer;
    const testing::TArrivalLine& a = got.at(peer)[0];
    EXPECT_EQ(a.Code, kSoundByEventCode);
    EXPECT_EQ(a.LengthField, 8);
    EXPECT_EQ(a.Hex.substr(12, 16), "B0040000C8000000");
  }
  EXPECT_EQ(kc.load()->SpisokSndEvent_CountRec(), 0) << "taken once for all the operator's workstations";
  DoneKrnCache();
}

}  // namespace
}  // namespace qardoa::krn
