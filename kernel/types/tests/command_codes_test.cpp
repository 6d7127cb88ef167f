#include "kernel/types/command_codes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/conversions.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

TEST(CommandCodes, TableHoldsEveryName) {
  int count = 0;
  for (std::int32_t code = -10; code <= 400; ++code) {
    if (!CmdCodeText(code).empty()) ++count;
  }
  EXPECT_EQ(count, 173);
}

TEST(CommandCodes, SampleNames) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "Пустая команда (нет данных)"},
      {7, "Подключить шлейф"},
      {23, "Взять c аппаратной задержкой"},
      {34, "Установить конфигурацию включеннных/выключенных"},
      {82, "Ключи и коды: записать в прибор..."},
      {199, "Опрос направления со сбросом старого состояния"},
      {204, "Опрос направления со сбросом старого состояния"},
      {283, "Опрос направления со сбросом старого состояния"},
      {10, "Дать все взятые"},
      {208, "Дать все взятые"},
      {230, "Тревога - Нет взятия"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(KrnCmdCodeToStr(code), name) << code;
    EXPECT_EQ(KrnGetCmdName(code), name) << code;
  }
}

TEST(CommandCodes, FirmwareCommandsAreNamedByTheirEvents) {
  EXPECT_EQ(KrnCmdCodeToStr(84), KrnEventCodeToStr(399));
  EXPECT_EQ(KrnCmdCodeToStr(84), "Проверить наличие обновлений ПО");
  EXPECT_EQ(KrnCmdCodeToStr(85), KrnEventCodeToStr(369));
  EXPECT_EQ(KrnCmdCodeToStr(85), "Обновить ПО");
}

TEST(CommandCodes, CodesWithoutNameShowTheirNumber) {
  for (const std::int32_t code : {12, 284, -1, 26, 231, INT_MIN, INT_MAX}) {
    EXPECT_EQ(KrnCmdCodeToStr(code), "Неизвестная команда(" + std::to_string(code) + ")");
  }
  EXPECT_EQ(KrnCmdCodeToStr(-1), "Неизвестная команда(-1)");
}

TEST(CommandCodes, EventOfACommand) {
  struct TCase {
    std::int32_t Code, Event;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {0, 519, "Пустая команда (нет данных)"},
      {1, 540, ""},
      {7, 519, "Подключить шлейф"},
      {12, 519, "Неизвестная команда(12)"},
      {-1, 519, "Неизвестная команда(-1)"},
      {18, 540, "Взять по предустановленной маске"},
      {19, 542, "Снять по предустановленной маске"},
      {25, 495, "Взять ответчик c аппаратной задержкой"},
      {56, 474, "Взять после ухода по маске(16)"},
      {193, 474, "Взять по маске после ухода"},
      {197, 540, "Взять по маске"},
      {6, 582, ""},
      {17, 582, ""},
      {58, 78, ""},
      {66, 78, ""},
      {48, 160, ""},
      {53, 160, ""},
      {29, 489, ""},
      {196, 489, ""},
      {209, 489, ""},
      {67, 1078, ""},
      {93, 369, ""},
      {283, 544, ""},
      {84, 519, "Проверить наличие обновлений ПО"},
  };
  for (const TCase& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(KrnCmdCodeToEventCode(c.Code, text), c.Event) << c.Code;
    EXPECT_EQ(text, c.Text) << c.Code;
  }
}

TEST(CommandCodes, EveryNameIsStoredInTheKernelCodePage) {
  for (std::int32_t code = 0; code <= 283; ++code) {
    const std::string_view name = CmdCodeText(code);
    if (name.empty()) continue;
    std::string bytes;
    EXPECT_TRUE(TryStrToCodepage(name, bytes, false, CodePage::Cp1251)) << code;
  }
}

}  // namespace
}  // namespace qardoa::krn
