#include "kernel/globals/pending_calls.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(PendingCalls, JournalAndAnswers) {
  TakePendingCalls();
  NotePendingCall("op", {1, 2}, "t");
  NotePendingCall("other", {});
  const auto calls = TakePendingCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Name, "op");
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(calls[0].Text, "t");
  EXPECT_TRUE(TakePendingCalls().empty());

  EXPECT_EQ(PendingAnswer("op", 7).Value, 7);
  SetPendingAnswer("op", 3, "x");
  EXPECT_EQ(PendingAnswer("op").Value, 3);
  EXPECT_EQ(PendingAnswer("op").Text, "x");
  ClearPendingAnswers();
  EXPECT_EQ(PendingAnswer("op").Value, 0);
}

TEST(PendingCalls, LongRunKeepsTheLatestCalls) {
  TakePendingCalls();
  for (std::int64_t i = 0; i < 70000; ++i) NotePendingCall("op", {i});
  const auto calls = TakePendingCalls();
  EXPECT_LE(calls.size(), 65536u);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().Args[0], 69999);
}

}  // namespace
}  // namespace qardoa::krn
