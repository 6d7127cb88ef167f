// The M7 decoder's frame: dispatch, the unknown message, the guards and their labels, the
// tail's multi-state step, the private copy and IsPrepared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intake/m7_decoder.h"
#include "kernel/intake/tests/m7_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using M7Frame = M7Test;

TEST_F(M7Frame, TableNamesEveryCodeOnceWithItsGuard) {
  const auto table = M7CaseTable();
  std::vector<int> seen(256, 0);
  for (const TM7CaseRow& row : table)
    for (int code = row.From; code <= row.To; ++code) ++seen[code];
  for (int code = 0; code < 256; ++code) EXPECT_LE(seen[code], 1) << code;
  struct TSample {
    std::uint8_t Code;
    const char* Label;
    bool Guarded;
  };
  for (const TSample& s : {TSample{0x4B, "$0A", true}, TSample{0x06, "$09", true}, TSample{0x3D, "$3C..$3E", false},
                           TSample{0x60, "$60", false}, TSample{0x62, "$62", false}, TSample{0x65, "$65", true}}) {
    const TM7CaseRow* row = FindM7Case(table, s.Code);
    ASSERT_NE(row, nullptr) << int(s.Code);
    EXPECT_EQ(row->Label, s.Label);
    EXPECT_EQ(row->Guarded, s.Guarded) << int(s.Code);
  }
  EXPECT_EQ(FindM7Case(table, 0x03), nullptr);
  EXPECT_EQ(FindM7Case(table, 0x79), nullptr);
}

TEST_F(M7Frame, UnknownAndUnplacedMessages) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool KnownSender;
    std::int32_t ZeroAnswer;  // what the interpreter answers pm 0
    std::vector<std::int32_t> Handed;
    std::size_t Unknown;
    std::int32_t Result;
  };
  const TCase cases[] = {
      {"$00 other than $F1 is left to the tail", {0x00, 0xF2, 0, 0, 0, 0, 0}, true, 0, {}, 1, -1},
      {"$00 $F1 from an unknown sender goes over as pm 0", {0x00, 0xF1, 0, 0, 0, 0, 0}, false, 0, {0}, 0, -2},
      {"$03 goes over as pm 0", {0x03, 0, 0, 0, 0, 0, 0}, true, 0, {0}, 0, 2},
      {"$03 refused is written once", {0x03, 0, 0, 0, 0, 0, 0}, true, -1, {0}, 1, 2},
      {"$0F $07 is left to the tail", {0x0F, 0x07, 0, 0, 0, 0, 0}, true, 0, {}, 1, -1},
      {"$0E $0A is left to the tail", {0x0E, 0x0A, 0, 0, 0, 0, 0}, true, 0, {}, 1, -1},
      {"a code built with its own messages ($15) is unknown until then", {0x15, 1, 2, 3}, true, 0, {}, 1, -1},
  };
  for (const TCase& c : cases) {
    M7Handed().clear();
    M7Answers()[0] = c.ZeroAnswer;
    TKrnMsgHandlerRec r = Rec();
    if (!c.KnownSender) r.ComDevId = r.OP_id = 0;
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    const std::int32_t result =
        handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    EXPECT_EQ(Codes(), c.Handed) << c.Name;
    EXPECT_EQ(UnknownEvents(), c.Unknown) << c.Name;
    EXPECT_EQ(result, c.Result) << c.Name;
    EXPECT_EQ(ClosingLines(), 1u) << c.Name;
  }
}

TEST_F(M7Frame, FailureInAGuardedCaseIsLoggedOnceAndTheTailRuns) {
  awaited.ThrowOnce = true;
  const std::int32_t before = handler->CountDisArmDisArmed.load();
  EXPECT_EQ(Decode({0x65, 0, 0, 0, 0, 0, 0}), -1);
  EXPECT_EQ(Count(NewErrors(), "TKrnDEVMessageHandler.xM7MsgParser_Auto2($65)"), 1u);
  EXPECT_EQ(handler->CountDisArmDisArmed.load(), before + 1);
  // The tail looked the sender up again and wrote the message as unknown.
  EXPECT_EQ(UnknownEvents(), 1u);
  EXPECT_EQ(ClosingLines(), 1u);
}

TEST_F(M7Frame, FailureInAnUnguardedCaseEndsTheCallAtTheDecodersGuard) {
  awaited.ThrowOnce = true;
  EXPECT_EQ(Decode({0x60, 1, 0, 0, 0, 0, 0}), -1);
  const std::string errors = NewErrors();
  EXPECT_EQ(Count(errors, "TKrnDEVMessageHandler.xM7MsgParser_Auto2"), 1u);
  EXPECT_EQ(Count(errors, "TKrnDEVMessageHandler.xM7MsgParser_Auto2($60)"), 0u);
  EXPECT_EQ(UnknownEvents(), 0u);
  EXPECT_EQ(ClosingLines(), 0u);
  EXPECT_THAT(Codes(), IsEmpty());
}

TEST_F(M7Frame, PreparedArmMaskCodesDoNotLookTheSenderUp) {
  for (const std::uint8_t code : {0x24, 0x25}) {
    awaited.ThrowOnce = true;
    M7Handed().clear();
    TKrnMsgHandlerRec r = Rec();
    r.OPType = 157;
    r.OPSubtype = 5;
    Decode(r, {code, 0, 0, 0, 0, 0, 0}, true);
    EXPECT_TRUE(awaited.ThrowOnce) << int(code);
    EXPECT_EQ(Count(NewErrors(), "xM7MsgParser_Auto2"), 0u) << int(code);
    ASSERT_FALSE(M7Handed().empty()) << int(code);
    EXPECT_EQ(Codes().back(), code == 0x24 ? 73 : 74);
  }
  // Not prepared, the lookup asks the awaited-event list.
  awaited.ThrowOnce = true;
  Decode({0x24, 0, 0, 0, 0, 0, 0}, false);
  EXPECT_FALSE(awaited.ThrowOnce);
}

// The multi-state step after the case: the loop states of the message applied through the
// chain-state update and MultiShleifStates.
TEST_F(M7Frame, MultiStateStepRunsForExactlyTheMultiLoopPayloads) {
  PanelKind(211);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Runs;
  };
  const TCase cases[] = {
      {"three non-zero bytes, the first non-zero", {0x72, 0, 0, 0, 0, 0, 1, 2, 3}, true},
      {"four non-zero bytes", {0x72, 0, 0, 0, 0, 0, 1, 2, 3, 4}, false},
      {"a zero first byte", {0x72, 0, 0, 0, 0, 0, 0, 1, 2, 3}, false},
      {"pm 48", {0x07, 0xFE, 0, 0, 0, 0, 1, 2, 3}, false},
      {"an unknown zone", {0x0E, 0xFF, 0, 0, 0, 0, 1, 2, 3}, false},
  };
  for (const TCase& c : cases) {
    TKrnMsgHandlerRec r = Rec();
    std::vector<std::uint8_t> buffer(16384, 0);
    std::copy(c.Bytes.begin(), c.Bytes.end(), buffer.begin());
    handler->xM7MsgParser_Auto2(r, buffer.data(), static_cast<std::int64_t>(c.Bytes.size()), false);
    EXPECT_EQ(Calls("UpdateComDevChainForMHR").size(), c.Runs ? 1u : 0u) << c.Name;
  }
}

TEST_F(M7Frame, MultiStateStepCountsFromOffsetSevenThroughASlave) {
  for (const std::int32_t slave : {0, 1}) {
    TKrnMsgHandlerRec r = Rec();
    r.OPType = 157;
    r.OPSubtype = 211;
    r.MKR_SlaveId = slave;
    Decode(r, {0x24, 0, 0, 0, 0, 0, 0, 4, 5, 6}, true);
    EXPECT_EQ(Calls("UpdateComDevChainForMHR").size(), slave > 0 ? 1u : 0u) << slave;
  }
}

TEST_F(M7Frame, BytesPastTheLengthReadAsZero) {
  // $21's key holds six bytes; the message ends after two of them, and the caller's buffer
  // holds an earlier message's bytes beyond.
  TKrnMsgHandlerRec r = Rec();
  Decode(r, {0x21, 0, 0, 0, 0, 0, 0x11, 0x22}, false, {0x33, 0x44, 0x55, 0x66});
  ASSERT_THAT(Codes(), ElementsAre(141));
  EXPECT_EQ(std::int64_t{Last().PINCode}, 0x112200000000);
}

}  // namespace
}  // namespace qardoa::krn::testing
