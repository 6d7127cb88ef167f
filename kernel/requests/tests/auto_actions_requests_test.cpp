// The state of the automatic checks (1088) on a real link: answered with 1089 in the
// kernel's code page.
#include "kernel/requests/alarm_list_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/alarms/cust_state_checker.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {
namespace {

using testing::HexOf;

class AutoActionsTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
  }
  // The one answer the peer got, checked against the text.
  void ExpectAnswer(const std::string& Text) {
    const std::string bytes = EncodeText(Text, KernelCodePage());
    const std::vector<testing::TArrival> got = Arrivals();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Code, crrGotAutoActionsState);
    EXPECT_EQ(got[0].Length, static_cast<std::int32_t>(bytes.size()));
    const std::string frame = testing::FrameHex(crrGotAutoActionsState, HexOf(bytes.data(), bytes.size()));
    ASSERT_FALSE(got[0].Hex.empty());
    EXPECT_EQ(frame.substr(0, got[0].Hex.size()), got[0].Hex);
  }
};

TEST_F(AutoActionsTest, WithoutTheCheckerTheAnswerSaysSo) {
  Open(4, lcsUserRegistered);
  Request(crrGetAutoActionsState);
  ExpectAnswer("Поток проверки взятых ручных УО и усановки призака ДО не запущен!");
}

}  // namespace
}  // namespace qardoa::krn
