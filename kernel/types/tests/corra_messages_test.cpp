#include "kernel/types/corra_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(CorraMessages, LayoutsOfTheMessageRecords) {
  EXPECT_EQ(sizeof(TCorraNetMessage), 64023u);
  EXPECT_EQ(sizeof(TCorraMsgHandlerRec), 64681u);
  EXPECT_EQ(sizeof(TCorraCmdHandlerRec), 64681u);
  EXPECT_EQ(sizeof(TcrrReplyHandlerRec), 1020u);
  EXPECT_EQ(offsetof(TcrrReplyHandlerRec, buffer), 12u);
  EXPECT_EQ(sizeof(TcrrHWInfoRec), 97u);
}

TEST(CorraMessages, DataFitsUpToTheBufferAndLenCountsDataOnly) {
  auto msg = std::make_unique<TCorraNetMessage>();
  msg->len = 7;
  const std::vector<std::uint8_t> full(64001, 0x5A);
  ASSERT_TRUE(msg->SetData(full));
  EXPECT_EQ(std::int32_t{msg->len}, 64001);
  EXPECT_EQ(msg->Data().size(), 64001u);
  EXPECT_EQ(msg->buffer[64000], 0x5A);

  const std::vector<std::uint8_t> tooLong(64002, 0x11);
  EXPECT_FALSE(msg->SetData(tooLong));
  EXPECT_EQ(std::int32_t{msg->len}, 64001);  // unchanged
  EXPECT_EQ(msg->buffer[0], 0x5A);

  const std::array<std::uint8_t, 3> three{1, 2, 3};
  ASSERT_TRUE(msg->SetData(three));
  EXPECT_EQ(std::int32_t{msg->len}, 3);
}

TEST(CorraMessages, CountsFromOutsideNeverReadPastTheArea) {
  auto msg = std::make_unique<TCorraNetMessage2s>();
  msg->len = 100000;
  EXPECT_EQ(msg->Data().size(), 256u);
  msg->len = -5;
  EXPECT_TRUE(msg->Data().empty());

  TcrrQueryHandlerRec query{};
  query.len = -1;
  EXPECT_TRUE(query.Data().empty());
  query.len = 1001;
  EXPECT_EQ(query.Data().size(), 1000u);

  std::array<std::uint8_t, sizeof(TcrrHWInfoRec)> bytes{};
  bytes[32] = 200;  // a title length above its capacity
  const TcrrHWInfoRec info = LoadRecord<TcrrHWInfoRec>(bytes);
  EXPECT_EQ(info.Gettitle().size(), 64u);
}

}  // namespace
}  // namespace qardoa::krn
