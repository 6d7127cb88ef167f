#include <gtest/gtest.h>

#include <string>

#include "devcore/core/mx_table.h"
#include "devcore/core/tests/test_support.h"

namespace qardoa::devcore {
namespace {

int g_owner_a;
int g_owner_b;
void* const kOwnerA = &g_owner_a;
void* const kOwnerB = &g_owner_b;

std::string g_seen;
int32_t echo_length(void* data, int32_t length) {
  g_seen.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
  return length * 10;
}
int32_t other_handler(void*, int32_t) { return 7; }

class MxTable : public ::testing::Test {
 protected:
  ~MxTable() override {
    delete_mx_owner(kOwnerA);
    delete_mx_owner(kOwnerB);
    delete_mx_owner(nullptr);
  }
  test::log_capture log_;
};

TEST_F(MxTable, CreateChecksNumberAndSlot) {
  struct create_case {
    int32_t number;
    int32_t expected;
  };
  EXPECT_EQ(0, create_mx(64, kOwnerA, echo_length));
  for (const create_case c : {create_case{256, -1}, {-1, -1}, {64, -2}, {0, 0}, {255, 0}})
    EXPECT_EQ(create_mx(c.number, kOwnerB, other_handler), c.expected) << c.number;
  EXPECT_EQ(-1, create_mx(10, kOwnerA, nullptr));
  EXPECT_TRUE(log_.contains("mx: created mx 64 owner 0x"));
}

TEST_F(MxTable, InvokeRunsTheHandlerWithTheData) {
  ASSERT_EQ(0, create_mx(97, kOwnerA, echo_length));
  char data[] = "table";
  EXPECT_EQ(invoke_mx(97, data, 5), 50);
  EXPECT_EQ(g_seen, "table");
}

TEST_F(MxTable, InvokeOfAFreeOrInvalidNumberIsRefusedAndLogged) {
  EXPECT_EQ(-2, invoke_mx(12, nullptr, 0));
  EXPECT_TRUE(log_.contains("invoke_mx(): mx 12 not exists.\n"));
  EXPECT_EQ(-1, invoke_mx(300, nullptr, 0));
  EXPECT_TRUE(log_.contains("invoke_mx(): invalid mx 300\n"));
}

TEST_F(MxTable, DeleteNeedsTheOwnerAndATakenNumber) {
  ASSERT_EQ(0, create_mx(1, kOwnerA, echo_length));
  EXPECT_EQ(-4, delete_mx(1, kOwnerB));
  char data[] = "x";
  EXPECT_EQ(invoke_mx(1, data, 1), 10);  // the slot was kept
  EXPECT_EQ(0, delete_mx(1, kOwnerA));
  EXPECT_TRUE(log_.contains("mx: deleted mx 1\n"));
  EXPECT_EQ(-2, delete_mx(1, kOwnerA));
  EXPECT_EQ(-1, delete_mx(256, kOwnerA));
  EXPECT_EQ(0, create_mx(1, kOwnerB, other_handler));  // free again
}

TEST_F(MxTable, DeleteOwnerFreesEverySlotOfThatOwnerOnly) {
  for (const int32_t n : {3, 40, 200}) ASSERT_EQ(0, create_mx(n, kOwnerA, echo_length));
  ASSERT_EQ(0, create_mx(41, kOwnerB, other_handler));
  EXPECT_EQ(0, delete_mx_owner(kOwnerA));
  EXPECT_EQ(log_.count("mx: deleted mx "), 3);
  for (const int32_t n : {3, 40, 200}) {
    EXPECT_TRUE(log_.contains("mx: deleted mx " + std::to_string(n) + " (owner 0x")) << n;
    EXPECT_EQ(-2, invoke_mx(n, nullptr, 0)) << n;
  }
  EXPECT_EQ(invoke_mx(41, nullptr, 0), 7);
}

}  // namespace
}  // namespace qardoa::devcore
