// Codes 142 to 145, 150 and 200 to 203: the direction, retransmitter and source messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn::testing {
namespace {

void* SourceAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

class DirectionTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    KrnUseStateUpdQueue.store(true);
  }

  // The flag-word writes queued: the bound word and object id of each.
  static std::vector<std::vector<std::int64_t>> FlagWrites(const std::vector<TQueuedKrnQuery>& Queries) {
    std::vector<std::vector<std::int64_t>> writes;
    for (const TQueuedKrnQuery& q : Queries) {
      if (q.Sql != "update objects set IsActive=? where Id=?") continue;
      EXPECT_EQ(q.Values.size(), 2u);
      if (q.Values.size() == 2) writes.push_back({q.Values[0].AsInteger(), q.Values[1].AsInteger()});
    }
    return writes;
  }
};

TEST_F(DirectionTest, DisabledThenEnabledTogglesOnlyTheBranchBitAndStoresTheWholeWord) {
  constexpr std::int16_t kBefore = 0x0123;
  NodeOf(kDevice)->isActive = kBefore;
  const struct {
    std::int32_t code;
    std::int64_t event;
    std::int16_t word;
  } steps[] = {{145, 155, kBefore | 0x10}, {144, 154, kBefore}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.code);
    cocked.Drops.clear();
    cocked.CardDrops.clear();
    TKrnMsgHandlerRec rec = MhrBuilder(s.code).Op(kDevice).Cust(kLoop1Card).Build();
    const auto calls = RunAndTake(rec);
    EXPECT_EQ(EventCodes(calls), (std::vector<std::int64_t>{s.event}));
    EXPECT_EQ(NodeOf(kDevice)->isActive, s.word);
    EXPECT_EQ(FlagWrites(TakeQueuedKrnQueries()), (std::vector<std::vector<std::int64_t>>{{s.word, kDevice}}));
    EXPECT_EQ(+rec.MHResult & 0x30000, 0x30000);
    EXPECT_EQ(cocked.Drops, (std::vector<std::vector<std::int32_t>>{{kLoop1Card, 1280, 0}}));
    // Switching a direction off forgets everything awaited of the device's own card.
    EXPECT_EQ(cocked.CardDrops, s.code == 145 ? std::vector<std::int32_t>{kDeviceCard} : std::vector<std::int32_t>{});
  }
}

TEST_F(DirectionTest, SwitchWithoutDeviceNodeWritesOnlyTheEvent) {
  TKrnMsgHandlerRec rec = MhrBuilder(145).Op(4242).Cust(kLoop1Card).Build();
  EXPECT_EQ(EventCodes(RunAndTake(rec)), (std::vector<std::int64_t>{155}));
  EXPECT_TRUE(FlagWrites(TakeQueuedKrnQueries()).empty());
  EXPECT_EQ(cocked.CardDrops, (std::vector<std::int32_t>{kLoop1Card}));
}

TEST_F(DirectionTest, UnknownSourceNamesTheSourceAndFindsTheCard) {
  const struct {
    std::int32_t eventCode;
    std::uint32_t aer;
    std::string text;
  } cases[] = {
      {0, 5, "#5"},
      {520, 5, KrnEventCodeToStr(520) + "(#5)"},
      {520, 0, KrnEventCodeToStr(520)},
      {0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TKrnMsgHandlerRec rec = MhrBuilder(203).Op(kDevice).Loop(kLoop1, 1).Cust(-1).Event(c.eventCode).Build();
    rec.AER = SourceAer(c.aer);
    const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 736);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(events[0].Args[5], kLoop1Card);
    EXPECT_EQ(events[0].Text, c.text);
  }
}

TEST_F(DirectionTest, RefusedBranchMessagesFallOnTheReceivingEquipment) {
  const struct {
    std::int32_t code;
    std::int64_t event;
  } cases[] = {{200, 665}, {201, 666}, {202, 667}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).Cust(kDeviceCard).ComDev(kComp).Build();
    rec.AER = SourceAer(0x0307);
    const auto events = CallsOf(RunAndTake(rec), "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kComp);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], 0x44000);
    EXPECT_EQ(events[0].Args[5], -1);
    EXPECT_EQ(events[0].Text, "Напр#7");
  }
}

TEST_F(DirectionTest, EmptyMessageAndRetransmitterCase) {
  const struct {
    TKrnMsgHandlerRec rec;
    std::int64_t event;
  } cases[] = {
      {MhrBuilder(150).Op(kDevice).Cust(kDeviceCard).OperatorAnswer().Build(), 486},
      {MhrBuilder(150).Op(kDevice).Cust(kDeviceCard).Build(), 287},
      {MhrBuilder(142).Op(kDevice).Cust(kDeviceCard).Build(), 653},
      {MhrBuilder(143).Op(kDevice).Cust(kDeviceCard).Build(), 654},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(EventCodes(RunAndTake(c.rec)), (std::vector<std::int64_t>{c.event}));
  }
  // An empty message of an unknown loop writes nothing of its own.
  TKrnMsgHandlerRec unknown = MhrBuilder(150).Op(kDevice).Cust(kDeviceCard).Build();
  unknown.UnknownZone = true;
  const auto events = EventCodes(RunAndTake(unknown));
  EXPECT_EQ(std::count(events.begin(), events.end(), 287), 0);
}

}  // namespace
}  // namespace qardoa::krn::testing
