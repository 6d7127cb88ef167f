#include "kernel/globals/schedule_action_texts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

TEST(ScheduleActionTexts, NameTables) {
  EXPECT_EQ(ScheduleTypeName(1), "Ежедневно");
  EXPECT_EQ(ScheduleTypeName(0x108), "По команде оператора");  // the low byte decides
  EXPECT_EQ(ScheduleTypeName(9), "");
  EXPECT_EQ(ScheduleRunSuffix(7), " Запуск: Повторная попытка.");
  EXPECT_EQ(ScheduleRunSuffix(8), " Запуск: По команде оператора.");
  EXPECT_EQ(ScheduleRunSuffix(6), "");
  EXPECT_EQ(TaskThreadModeName(2), "Планирование выполнения задач на завтра");
  EXPECT_EQ(TaskThreadModeName(0), "");
  EXPECT_EQ(ActionTypeName(0), "");
  EXPECT_EQ(ActionTypeName(-3), "");
  EXPECT_EQ(ActionTypeName(4), "Выгрузка списка аварий связи");
  EXPECT_EQ(ActionTypeName(5), "Неизвестный тип действия (5)");
  EXPECT_EQ(ActionResultName(3), "Выполняется");
  EXPECT_EQ(ActionResultName(4), "");
}

TEST(ScheduleActionTexts, ActionStates) {
  EXPECT_EQ(ActionStateName(2), "Передали скрипт на выполнение");
  EXPECT_EQ(ActionStateName(121), "Не запущен cервер cценариев");
  EXPECT_NE(ActionStateName(121), "Не запущен сервер сценариев");  // Latin c, as stored
  for (const std::int32_t same : {162, 181})
    EXPECT_EQ(ActionStateName(same), ActionStateName(142)) << same;
  EXPECT_EQ(ActionStateName(183), ActionStateName(165));
  EXPECT_EQ(ActionStateName(185), "Ошибка не удалось создать файл выгрузки");
  EXPECT_EQ(ActionStateName(186), ActionStateName(168));
  EXPECT_EQ(ActionStateName(188), "Ошибка версия библиотеки экспорта выгрузки не поддерживается");
  EXPECT_EQ(ActionStateName(0x100 + 3), "Выполнили скрипт");
  for (const std::int32_t none : {0, 4, 99, 105, 189, 255})
    EXPECT_EQ(ActionStateName(none), "") << none;
}

TEST(ScheduleActionTexts, ScheduleMasks) {
  EXPECT_EQ(parseRequsetMaskDateTime("Date: everyday Time: from 10:00 to 12:00"),
            "В будние дни с 10:00 до 12:00");
  EXPECT_EQ(parseRequsetMaskDateTime("Date: allday"), "В любой день");
  EXPECT_EQ(parseRequsetMaskDateTime("weekend clientdate"), "В выходные ");
  EXPECT_EQ(parseRequsetMaskDateTime("nothing here"), "");
  EXPECT_EQ(parseRequsetMaskDateTime(""), "");
}

TEST(ScheduleActionTexts, EndOfPeriod) {
  (void)testing::TestLogFolder();
  const double ms = 1.0 / 86400000.0;
  EXPECT_NEAR(getEndPeriodTZ(23, 59), EncodeTime(23, 59, 59, 999), ms / 10);
  EXPECT_NEAR(getEndPeriodTZ(10, 30), EncodeTime(10, 29, 59, 999), ms / 10);
  EXPECT_NEAR(getEndPeriodTZ(0, 0), -ms, ms / 10);
  EXPECT_EQ(getEndPeriodTZ(25, 0), 0.0);
  EXPECT_EQ(getEndPeriodTZ(10, 60), 0.0);
  EXPECT_EQ(getEndPeriodTZ(-1, 0), 0.0);
}

}  // namespace
}  // namespace qardoa::krn
