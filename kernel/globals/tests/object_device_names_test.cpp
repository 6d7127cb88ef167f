#include "kernel/globals/object_device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::krn {
namespace {

TEST(ObjectDeviceNames, ReportedDeviceAndFit) {
  struct TCase {
    std::int32_t Ut, Code, Op;
    const char* Name;
    bool Fits;
  };
  const TCase cases[] = {
      {9, 0, 113, "Фобос-Тр", true},
      {7, 0, 113, "Тип неизвестен", false},
      {7, 2, 113, "Фобос-Тр", false},
      {7, 2, 152, "Фобос-Тр", true},
      {38, 5, 406, "Сигнал-ВК4", true},
      {11, 8, 119, "УО-2А", true},
      {11, 8, 408, "УО-2А", false},
      {14, 8, 408, "УО-2А", true},
      {30, 9, 0, "УО \"Орион\"", false},
      {7, 1, 0, "Нет УО", false},
      {9, 6, 421, "Атлас-6", true},
      // Any device with zones fits a panel.
      {7, 10, 604, "ППК", true},
      {31, 11, 615, "ППКн", true},
      {31, 11, 400, "ППКн", false},
      // Codes without a row.
      {7, 7, 113, "", false},
      {9, 5, 115, "", false},
      {9, 7, 0, "", false},
      {12, 0, 113, "", false},
      // Line boards report Sarnix codes; the configured device does not matter.
      {21, 90, 0, "Фобос-Тр исп. 1", true},
      {39, 69, 101, "Пассивное УО РС-2", false},
      {22, 2, 0, "неизвестно", false},
      {21, 1000, 0, "неизвестно", false},
  };
  for (const TCase& c : cases) {
    std::string name = "old";
    EXPECT_EQ(UODeviceName(c.Ut, c.Code, c.Op, name), c.Fits) << c.Ut << "/" << c.Code;
    EXPECT_EQ(name, c.Name) << c.Ut << "/" << c.Code;
  }
}

}  // namespace
}  // namespace qardoa::krn
