#include "platform/kv/kv.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(KvLibrary, AnswersFailureWithoutAServer) {
  const std::uint8_t packet[3] = {1, 2, 3};
  std::int32_t status = -1;
  EXPECT_GT(SendExKV(7, 2, packet, 3, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_GT(SendExKV(7, 2, nullptr, 0, nullptr), 0);
  EXPECT_NE(SetFlagKV(7, nullptr, 1), 0);
}

}  // namespace
