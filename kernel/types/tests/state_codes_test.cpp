#include "kernel/types/state_codes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/conversions.h"

namespace qardoa::krn {
namespace {

TEST(StateCodes, TableHoldsEveryFixedText) {
  int count = 0;
  for (std::uint32_t code = 0; code <= 400; ++code) {
    if (!StateCodeText(code).empty()) ++count;
  }
  EXPECT_EQ(count, 170);
  for (const std::uint32_t composed : {0u, 140u, 141u, 142u})
    EXPECT_TRUE(StateCodeText(composed).empty()) << composed;
}

TEST(StateCodes, SampleTexts) {
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {1, "Нет в БД \"Карточка\""},
      {7, "Тревога"},
      {38, "Тревога  - нет соответствия"},
      {40, "Тревога - взят"},
      {49, "Тревога - взят"},
      {41, "Тревога - снят"},
      {48, "Тревога - снят"},
      {57, "Подана команда \"Опрос направления\""},
      {139, "Запрещено управляние с АРМ"},
      {150, "Тревога - отсутствие сетевого трафика"},
      {194, "Норма"},
      {204, "Норма"},
      {323, "Приложение закрыто пользователем"},
      {140, "Ошибка SIM 1"},
      {141, "Ошибка SIM 2"},
      {142, "Ошибка SIM 1 и SIM 2"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(KrnStateToStr(code, false), text) << code;
    EXPECT_EQ(KrnStateToStr(code, true), text) << code;
  }
}

TEST(StateCodes, UnknownAndZeroStates) {
  EXPECT_EQ(KrnStateToStr(0, false), "Неизвестное состояние");
  EXPECT_EQ(KrnStateToStr(0, true), "");
  for (const std::uint32_t code : {13u, 324u, 151u, 0x80100u, 0x7FFFFu}) {
    EXPECT_EQ(KrnStateToStr(code, false), "Неизвестный код статуса(" + std::to_string(code) + ")");
    EXPECT_EQ(KrnStateToStr(code, true), "");
  }
  // A negative code kept in a signed field is a large unsigned value.
  EXPECT_EQ(KrnStateToStr(static_cast<std::uint32_t>(-1), false),
            "Неизвестный код статуса(4294967295)");
}

TEST(StateCodes, SignalLevels) {
  for (const bool flag : {false, true}) {
    EXPECT_EQ(KrnStateToStr(0x80000, flag), "Уровень сигнала 0");
    EXPECT_EQ(KrnStateToStr(0x80063, flag), "Уровень сигнала 99");
    EXPECT_EQ(KrnStateToStr(kSignalLevelStateBase + 100, flag), "Уровень сигнала 100%");
    EXPECT_EQ(KrnStateToStr(0x800FF, flag), "Уровень сигнала 255%");
  }
}

TEST(StateCodes, StatesLeftByAReset) {
  for (const std::int32_t code : {0, 41, 321, 323, -1, INT_MIN})
    EXPECT_FALSE(KrnIsStateNotReset(code)) << code;
  for (const std::int32_t code : {1, 40, 322, 324, INT_MAX})
    EXPECT_TRUE(KrnIsStateNotReset(code)) << code;
}

TEST(StateCodes, LinkFailureAlarms) {
  for (std::int32_t code = -1; code <= 400; ++code)
    EXPECT_EQ(KrnIsLinkFailureAlarm(code), code == 30 || code == 77 || code == 80) << code;
}

TEST(StateCodes, EventOfAnOperatorSetState) {
  struct TCase {
    std::int32_t CardState, AlarmState;
    bool ArmEvent;
    std::int32_t Event;
  };
  const std::vector<TCase> cases = {
      {2, 0, true, 501},    {2, 33, false, 529},  {3, 0, true, 502},   {3, 0, false, 530},
      {7, 27, false, 512},  {7, 27, true, 512},   {7, 21, false, 601}, {7, 22, true, 309},
      {7, 30, false, 610},  {7, 43, false, 652},  {7, 45, false, 737}, {7, 72, false, 290},
      {7, 93, false, 291},  {7, 97, false, 690},  {7, 150, true, 302}, {7, -1, false, 512},
      {4, 21, true, 0},     {4, 0, false, 0},     {0, 0, true, 0},     {-7, 21, true, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(KrnAlarmStateToEventCode(c.CardState, c.AlarmState, c.ArmEvent), c.Event)
        << c.CardState << " " << c.AlarmState << " " << c.ArmEvent;
  }
}

TEST(StateCodes, EveryTextIsStoredInTheKernelCodePage) {
  for (std::uint32_t code = 0; code <= 323; ++code) {
    const std::string text = KrnStateToStr(code, true);
    if (text.empty()) continue;
    std::string bytes;
    EXPECT_TRUE(TryStrToCodepage(text, bytes, false, CodePage::Cp1251)) << code;
  }
}

}  // namespace
}  // namespace qardoa::krn
