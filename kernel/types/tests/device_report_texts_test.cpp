#include "kernel/types/device_report_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::krn {
namespace {

TEST(DeviceReportTexts, CodesAndTheirFallbacks) {
  EXPECT_EQ(KrnVekraCmdErrorToStr(-55), "Авария направления");
  EXPECT_EQ(KrnVekraCmdErrorToStr(-4), "Синтаксическая ошибка в команде");
  EXPECT_EQ(KrnVekraCmdErrorToStr(-8), "Ошибка -8");
  EXPECT_EQ(KrnVekraCmdErrorToStr(0), "Ошибка 0");
  EXPECT_EQ(KrnVekraLinkStateToStr(0), "Не работает");
  EXPECT_EQ(KrnVekraLinkStateToStr(9), "Текущая. Инициализируется...");
  EXPECT_EQ(KrnVekraLinkStateToStr(13), "Активная");
  EXPECT_EQ(KrnVekraLinkStateToStr(14), "");
  EXPECT_EQ(KrnVekraLinkStateToStr(-1), "");
  EXPECT_EQ(KrnCallResultToStr(0x1000001B), "Ошибка GSM-сети");
  EXPECT_EQ(KrnCallResultToStr(-1), "Нет ответа абонента");
  EXPECT_EQ(KrnCallResultToStr(1), "Неизвестный код (1)");
  EXPECT_EQ(KrnSimStatusToStr(3), "Есть в конфигурации, но переключиться на нее не удалось");
  EXPECT_EQ(KrnSimStatusToStr(4), "Неизвестный статус (4)");
  EXPECT_EQ(KrnSimStatusToStr(-2), "Неизвестный статус (-2)");
  EXPECT_EQ(KrnChannelStateToStr(16), "Текущий канал");
  // Single codes, not bits.
  EXPECT_EQ(KrnChannelStateToStr(3), "<неизвестно>");
  EXPECT_EQ(KrnChannelStateToStr(0), "<неизвестно>");
}

TEST(DeviceReportTexts, BuiltInModules) {
  using device_report_texts::KrnModuleTypeToStr;
  EXPECT_EQ(KrnModuleTypeToStr(128), "Плата УВИ");
  EXPECT_EQ(KrnModuleTypeToStr(153), "Contact ID");
  EXPECT_EQ(KrnModuleTypeToStr(136), "Модуль #136");
  EXPECT_EQ(KrnModuleTypeToStr(191), "Модуль #191");
  EXPECT_EQ(KrnModuleTypeToStr(0), "Модуль #0");
  EXPECT_EQ(KrnModuleTypeToStr(127), "");
  EXPECT_EQ(KrnModuleTypeToStr(192), "");
  EXPECT_EQ(KrnModuleTypeToStr(-128), "");
}

TEST(DeviceReportTexts, PowerUnitConditions) {
  EXPECT_EQ(KrnPowerUnitEventsText(0x11),
            "Состояние основного питания; Переход на основное/резервное питание.");
  // Table order, not bit order.
  EXPECT_EQ(KrnPowerUnitEventsText(0x12),
            "Переход на основное/резервное питание; Состояние выходного питания.");
  EXPECT_EQ(KrnPowerUnitEventsText(0), "<Не задан>");
  EXPECT_EQ(KrnPowerUnitEventsText(0xFFC0), "<Не задан>");
  EXPECT_EQ(KrnPowerUnitFaultsText(0x08), "Отсутствие напряжения (220В).");
  EXPECT_EQ(KrnPowerUnitFaultsText(kPowerUnitCaseOpenBit | 0x01),
            "Отсутствие связи по шине расширения; Вскрытие корпуса.");
  EXPECT_EQ(KrnPowerUnitFaultsText(0), "<Не задано>");
}

TEST(DeviceReportTexts, LoopTypeCompatibility) {
  struct TCase {
    std::int32_t Reported, Configured;
    bool Fits;
  };
  const TCase cases[] = {
      {2, 2, true},   {2, 9, true},   {2, 14, true}, {2, 24, true},  {2, 3, false},
      {4, 4, true},   {4, 8, true},   {4, 2, false}, {14, 2, true},  {14, 14, true},
      {14, 9, false}, {19, 18, true}, {19, 19, true}, {18, 19, false}, {3, 3, true},
      {25, 25, true}, {12, 12, true}, {1, 1, false}, {11, 11, false}, {15, 15, false},
      {0, 0, false},  {26, 26, false}, {-2, -2, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(KrnLoopTypeFits(c.Reported, c.Configured), c.Fits)
        << c.Reported << "/" << c.Configured;
}

TEST(DeviceReportTexts, LoopTypeMatchTexts) {
  EXPECT_EQ(KrnLoopTypeMatchText(4, 8, 0), "Тип шлейфа в приборе - ТС");
  EXPECT_EQ(KrnLoopTypeMatchText(1, 1, 0),
            "Не совпадает тип шлейфа: в приборе ОПС, в системе ОПС");
  EXPECT_EQ(KrnLoopTypeMatchText(4, 8, 1),
            "Не совпадает тип шлейфа: в приборе ТС, в системе КТС/ОПС");
  EXPECT_EQ(KrnLoopTypeMatchText(4, 8, 2),
            "Не совпадает тип шлейфа: в приборе 4, в системе КТС/ОПС");
  EXPECT_EQ(KrnLoopTypeMatchText(4, 8, 3), "");
  EXPECT_EQ(KrnLoopTypeMatchText(4, 8, -1), "");
}

TEST(DeviceReportTexts, ContactIdFields) {
  std::string account = "x", type = "x", qualifier = "x", code = "x", group = "x", zone = "x";
  EXPECT_TRUE(KrnSplitContactIdText("98 76 18 11 30 01 00 55", account, type, qualifier, code,
                                    group, zone));
  EXPECT_EQ(account, "9876");
  EXPECT_EQ(type, "18");
  EXPECT_EQ(qualifier, "1");
  EXPECT_EQ(code, "130");
  EXPECT_EQ(group, "01");
  EXPECT_EQ(zone, "005");
  // A short text yields what it has and reads nothing beyond its end.
  EXPECT_TRUE(KrnSplitContactIdText("12-34-5", account, type, qualifier, code, group, zone));
  EXPECT_EQ(account, "1234");
  EXPECT_EQ(type, "5");
  EXPECT_EQ(zone, "");
}

}  // namespace
}  // namespace qardoa::krn
