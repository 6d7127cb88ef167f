#include "kernel/globals/action_texts.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(ActionTexts, ModemStateNames) {
  EXPECT_EQ(ModemStateName(0), "Начало работы");
  EXPECT_EQ(ModemStateName(-7), "Начало работы");
  EXPECT_EQ(ModemStateName(4), "Начало работы");
  EXPECT_EQ(ModemStateName(5), "Определение терминала");
  EXPECT_EQ(ModemStateName(12), "Ограничение трафика");
  EXPECT_EQ(ModemStateName(13), "Состояние 13");
}

}  // namespace
}  // namespace qardoa::krn
