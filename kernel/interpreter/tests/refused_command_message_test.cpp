// Codes 0 and 28: the empty message and the refused command.
#include <gtest/gtest.h>

#include "kernel/interpreter/refused_command_message.h"
#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {
namespace {

void* RefusalAer(std::uint32_t Value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Value)); }

TEST(RefusalTexts, RadioModuleKindsAndDeviceErrorCodes) {
  const struct {
    std::uint32_t code;
    const char* text;
  } radio[] = {
      {0x000105, "Неизвестный код тега #5"},
      {0x000207, "Неверный размер тега #7"},
      {0x020305, "Неверная версия тега #5,д.б.>=2"},
      {0x0C0409, "Ошибка в значении тега #9, №12"},
      {0x000911, "Неизвестный код ошибки 9 тега #17"},
  };
  for (const auto& c : radio) EXPECT_EQ(RadioModuleRefusalText(c.code), c.text) << c.code;
  EXPECT_EQ(DeviceRefusalText(0), "Неизвестная ошибка");
  EXPECT_EQ(DeviceRefusalText(3), "Неправильный формат или длина пакета");
  EXPECT_EQ(DeviceRefusalText(6), "Объект под охраной");
  for (const std::uint8_t code : {7, 9, 255}) EXPECT_EQ(DeviceRefusalText(code), "") << +code;
}

class RefusedCommandTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    AddAll({Node(700).Par(kComp).Type(157).Sub(705).Cust(710)});
    NodeOf(700)->isActive = 1;
  }
};

TEST_F(RefusedCommandTest, EventAndTextByDeviceKind) {
  struct Case {
    const char* what;
    TKrnMsgHandlerRec rec;
    std::int64_t code;
    std::string text;
  };
  const Case cases[] = {
      {"radio module", MhrBuilder(28).Op(700).Cust(710).With([](auto& r) { r.AER = RefusalAer(0x020305); }).Build(), 720,
       "Неверная версия тега #5,д.б.>=2"},
      {"device of kind 30, object armed",
       MhrBuilder(28).Op(kDevice).Cust(kDeviceCard).With([](auto& r) { r.QardoType = 30; r.AER = RefusalAer(6); }).Build(),
       720, "Объект под охраной"},
      {"device of kind 30, unknown error",
       MhrBuilder(28).Op(kDevice).Cust(kDeviceCard).With([](auto& r) { r.QardoType = 30; r.AER = RefusalAer(9); }).Build(),
       720, ""},
      {"another device", MhrBuilder(28).Op(kDevice).Cust(kDeviceCard).With([](auto& r) { r.AER = RefusalAer(6); }).Build(),
       519, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKrnMsgHandlerRec rec = c.rec;
    const auto calls = RunAndTake(rec);
    const auto events = CallsOf(calls, "xLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.code);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(RefusedCommandTest, WithoutAnOperatorAnswerOnlyAnAwaitedCommandIsReported) {
  const struct {
    std::int32_t awaited;
    std::int32_t queryAfter;
  } cases[] = {{0, 0}, {48, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.awaited);
    cocked.Finds.clear();
    cocked.FoundCmd = c.awaited;
    TKrnMsgHandlerRec rec = MhrBuilder(28).Op(kDevice).Slave(kLoop2).Cust(kDeviceCard).Build();
    RunAndTake(rec);
    // The slave is the device the command went to.
    EXPECT_EQ(cocked.Finds, (std::vector<std::vector<std::int32_t>>{{kLoop2, 1280, 1}}));
    EXPECT_EQ(+rec.QueryCmdCode, c.queryAfter);
  }
  // An operator's answer is reported as it is, without looking for an awaited one.
  cocked.Finds.clear();
  TKrnMsgHandlerRec answer = MhrBuilder(28).Op(kDevice).Cust(kDeviceCard).OperatorAnswer().Build();
  answer.QueryCmdCode = 48;
  RunAndTake(answer);
  EXPECT_TRUE(cocked.Finds.empty());
}

TEST_F(RefusedCommandTest, EmptyMessageWritesNothingAndAnswersMinus1) {
  TKrnMsgHandlerRec rec = MhrBuilder(0).Op(kDevice).Cust(kDeviceCard).Build();
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, -1);
  EXPECT_TRUE(EventCodes(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  EXPECT_TRUE(CallsOf(calls, "xUpdateDeviceState").empty());
  // Only the common tail ran.
  EXPECT_EQ(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").size(), 1u);
}

}  // namespace
}  // namespace qardoa::krn::testing
