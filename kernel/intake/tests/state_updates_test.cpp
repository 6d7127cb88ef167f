// The state-update thread on the real caches: the two packets byte by byte, the merging of
// repeated requests within one collection, the 512-entry limit with the early next
// collection, and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/globals/kernel_clock.h"
#include "kernel/intake/state_updates.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/intake/tests/state_update_probe.h"

namespace qardoa::krn::testing {
namespace {

std::int64_t Le(const std::vector<std::uint8_t>& P, std::size_t At, int Width) {
  std::uint64_t v = 0;
  for (int i = Width - 1; i >= 0; --i) v = v << 8 | P.at(At + static_cast<std::size_t>(i));
  if (Width == 2) return static_cast<std::int16_t>(v);
  return static_cast<std::int32_t>(v);
}

constexpr std::size_t kCardsAt(std::size_t Objects) { return 12 + 32 * Objects; }

class StateUpdates : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    KrnSetManualClock(EncodeDateTime(2026, 5, 4, 10, 0, 0, 0));
    probe = std::make_unique<StateUpdateProbe>();
    probe->Updater().StartTimes();
  }
  void TearDown() override {
    probe.reset();
    KrnStopping.store(false);
    KrnUseSystemClock();
    InterpreterTest::TearDown();
  }

  void Card(std::int32_t Id, std::int32_t State, std::int32_t StateEx = 0) {
    AddCard(Id, [&](TKrnCustRec& c) {
      c.CustStatus = State;
      c.CustStatusEx = StateEx;
      c.ZoneId = 40 + Id;
    });
  }
  void SetCardState(std::int32_t Id, std::int32_t State) {
    TkrnCustsCh* cards = kcusts.load();
    const PKrnCustRec card = cards->Get_CustById(Id);
    ASSERT_NE(card, nullptr);
    const auto lock = cards->LockCard(card);
    card->CustStatus = State;
  }
  // A collection due now.
  void Collect() {
    KrnAdvanceClock(TKrnThrStateUpdater::kCollectEveryMs);
    ASSERT_LE(probe->Updater().MsUntilCollection(), 0);
    probe->Updater().Collect();
  }
  std::vector<std::vector<std::uint8_t>> Packets(std::int16_t Code) {
    std::vector<std::vector<std::uint8_t>> found;
    for (const TSentStatePacket& p : probe->Sent)
      if (p.Code == Code) found.push_back(p.Bytes);
    return found;
  }
  // Card entries of one states packet: (card, device, loop, state, key holder).
  static std::vector<std::vector<std::int64_t>> CardsOf(const std::vector<std::uint8_t>& P) {
    std::vector<std::vector<std::int64_t>> cards;
    const auto objects = static_cast<std::size_t>(Le(P, 8, 2));
    for (std::int64_t i = 0; i < Le(P, 10, 2); ++i) {
      const std::size_t at = kCardsAt(objects) + 50 * static_cast<std::size_t>(i);
      cards.push_back({Le(P, at, 4), Le(P, at + 8, 4), Le(P, at + 12, 4), Le(P, at + 16, 4), Le(P, at + 46, 4)});
    }
    return cards;
  }

  std::unique_ptr<StateUpdateProbe> probe;
};

TEST_F(StateUpdates, StatesPacketHoldsObjectsThenCardsUnderItsCrc) {
  Card(11, 2);
  Card(12, 3);
  Card(13, 7, 31);
  ASSERT_TRUE(PushObjStateUpdate(kDevice, 0));
  ASSERT_TRUE(PushCustStateUpdate(11, kDevice, kLoop1, 77, 0x12345));
  ASSERT_TRUE(PushObjStateUpdate(kLoop1, 0));
  ASSERT_TRUE(PushCustStateUpdate(12, 0, 0, 0, 0));
  ASSERT_TRUE(PushCustStateUpdate(13, kDevice, -1, -1, 0));
  Collect();

  ASSERT_EQ(probe->Sent.size(), 1u);
  const TSentStatePacket& sent = probe->Sent[0];
  EXPECT_EQ(sent.Code, 1354);
  EXPECT_EQ(sent.AcCode, -1);
  EXPECT_EQ(sent.Link, 0u);
  EXPECT_EQ(sent.Mode, 3);
  const std::vector<std::uint8_t>& p = sent.Bytes;
  ASSERT_EQ(p.size(), 226u);
  EXPECT_EQ(Le(p, 0, 4), 226);
  EXPECT_EQ(Le(p, 8, 2), 2);
  EXPECT_EQ(Le(p, 10, 2), 3);
  EXPECT_EQ(Le(p, 12, 4), kDevice);
  EXPECT_EQ(Le(p, 12 + 32, 4), kLoop1);
  const std::size_t first = kCardsAt(2);
  EXPECT_EQ(Le(p, first, 4), 11);
  EXPECT_EQ(Le(p, first + 4, 4), 51);  // the card's time zone
  EXPECT_EQ(Le(p, first + 44, 2), 0x2345);  // the low 16 bits of the tag
  EXPECT_EQ(Le(p, first + 46, 4), 77);
  EXPECT_THAT(CardsOf(p), ::testing::ElementsAre(std::vector<std::int64_t>{11, kDevice, kLoop1, 2, 77},
                                                 std::vector<std::int64_t>{12, -1, -1, 3, -1},
                                                 std::vector<std::int64_t>{13, kDevice, -1, 7, -1}));
  std::vector<std::uint8_t> zeroed = p;
  std::memset(zeroed.data() + 4, 0, 4);
  EXPECT_EQ(static_cast<std::uint32_t>(Le(p, 4, 4)),
            static_cast<std::uint32_t>(crc32(0, zeroed.data(), static_cast<uInt>(zeroed.size()))));
}

TEST_F(StateUpdates, StatusPacketCarriesTheStatusWords) {
  for (const std::int32_t id : {601, 602, 603}) Add(Node(id).Type(157).Sub(204));
  Card(11, 2);
  for (const std::int32_t id : {601, 602, 603, 602}) ASSERT_TRUE(PushObjStateUpdate(id, 1));
  ASSERT_TRUE(PushObjStateUpdate(kDevice, 1));  // no status word: no entry
  ASSERT_TRUE(PushCustStateUpdate(11, kDevice, kLoop1, 0, 1));  // a card cannot ask for one
  Collect();

  const auto status = Packets(2378);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(Packets(1354).empty());
  const std::vector<std::uint8_t>& p = status[0];
  ASSERT_EQ(p.size(), 28u);
  EXPECT_EQ(Le(p, 0, 2), 3);
  EXPECT_EQ(Le(p, 2, 2), 8);
  EXPECT_EQ(Le(p, 4, 4), 601);
  EXPECT_EQ(Le(p, 12, 4), 602);
  EXPECT_EQ(Le(p, 20, 4), 603);
  EXPECT_EQ(probe->Sent[0].AcCode, -1);
  EXPECT_EQ(probe->Sent[0].Mode, 3);
}

struct TMergeCase {
  const char* Name;
  std::vector<TUpdateQueueRec> Requests;  // cards 11 and 12 exist, 99 does not
  // Expected card entries: card, device, loop, state, key holder.
  std::vector<std::vector<std::int64_t>> Cards;
};

class StateUpdateMerging : public StateUpdates, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(StateUpdateMerging, OneEntryPerCardDeviceAndLoop) {
  Card(11, 2);
  Card(12, 3);
  std::int32_t state = 2;
  for (const TUpdateQueueRec& r : GetParam().Requests) {
    SetCardState(11, state++);  // the entry shows the state read last
    ASSERT_TRUE(PushCustStateUpdate(r.CustId, r.OP_Id, r.ShlId, r.XoId, r.Tag_));
  }
  Collect();
  const auto states = Packets(1354);
  if (GetParam().Cards.empty()) {
    EXPECT_TRUE(probe->Sent.empty());
    return;
  }
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(CardsOf(states[0]), GetParam().Cards);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StateUpdateMerging,
    ::testing::Values(
        TMergeCase{"RepeatsMergeAndKeepTheKeyHolder",
                   {{11, -1, 5, 6, -1, 0}, {11, -1, 5, 6, 77, 0}, {11, -1, 5, 6, -1, 0}},
                   {{11, 5, 6, 4, 77}}},
        TMergeCase{"TwoDevicesTwoEntries", {{11, -1, 5, 6, -1, 0}, {11, -1, 8, 6, -1, 0}}, {{11, 5, 6, 3, -1}, {11, 8, 6, 3, -1}}},
        TMergeCase{"ZeroDeviceAndLoopBecomeMinusOne", {{11, -1, 0, 0, 0, 0}}, {{11, -1, -1, 2, -1}}},
        TMergeCase{"CardWithStatusTagIsDropped", {{11, -1, 5, 6, -1, 1}}, {}},
        TMergeCase{"UnknownCardLeavesNoEntry", {{99, -1, 5, 6, -1, 0}, {12, -1, 5, 6, -1, 0}}, {{12, 5, 6, 3, -1}}},
        TMergeCase{"NoRequestsSendNothing", {}, {}}),
    [](const ::testing::TestParamInfo<TMergeCase>& I) { return std::string(I.param.Name); });

TEST_F(StateUpdates, AFullListEndsTheCollectionAndTheNextComesSooner) {
  for (std::int32_t id = 1000; id < 1700; ++id) Card(id, 2);
  for (std::int32_t id = 1000; id < 1700; ++id) ASSERT_TRUE(PushCustStateUpdate(id, kDevice, -1, -1, 0));
  Collect();
  ASSERT_EQ(probe->Sent.size(), 1u);
  EXPECT_EQ(Le(probe->Sent[0].Bytes, 10, 2), 512);
  EXPECT_EQ(probe->Updater().GetGTMsgBufferCount(), 188);

  KrnAdvanceClock(99);
  EXPECT_GT(probe->Updater().MsUntilCollection(), 0);
  KrnAdvanceClock(1);
  ASSERT_LE(probe->Updater().MsUntilCollection(), 0);
  probe->Updater().Collect();
  ASSERT_EQ(probe->Sent.size(), 2u);
  EXPECT_EQ(Le(probe->Sent[1].Bytes, 10, 2), 188);
  EXPECT_EQ(CardsOf(probe->Sent[1].Bytes).back()[0], 1699);
  // After a collection that filled nothing the next waits the full 2 seconds.
  KrnAdvanceClock(1999);
  EXPECT_GT(probe->Updater().MsUntilCollection(), 0);
}

TEST_F(StateUpdates, RequestsWhileTheKernelStopsAreRefusedAndCounted) {
  Card(11, 2);
  KrnStopping.store(true);
  EXPECT_FALSE(PushCustStateUpdate(11, kDevice, -1, -1, 0));
  EXPECT_FALSE(PushObjStateUpdate(kDevice, 0));
  KrnStopping.store(false);
  EXPECT_EQ(probe->Updater().RefusedCount(), 2);
  EXPECT_EQ(probe->Updater().LivenessNote(), "(отклонено запросов: 2)");
  EXPECT_TRUE(probe->Take().empty());
  EXPECT_TRUE(PushCustStateUpdate(11, kDevice, -1, -1, 0));
}

TEST(StateUpdatesWithoutKernel, NothingIsQueuedBeforeTheKernelRuns) {
  ASSERT_FALSE(KrnRunning.load());
  EXPECT_FALSE(PushCustStateUpdate(11, 0, 0, 0, 0));
  EXPECT_FALSE(VisitKrnStateUpdater([](TKrnThrStateUpdater&) {}));
}

}  // namespace
}  // namespace qardoa::krn::testing
