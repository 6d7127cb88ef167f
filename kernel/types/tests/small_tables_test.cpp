#include "kernel/types/small_tables.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(SmallTables, CockedEventKinds) {
  for (const std::int32_t unknown : {5, 33, 0x8001, -1, kCockedKeepBanner | 64}) {
    EXPECT_EQ(KrnCockedEventToStr(unknown), "Неизвестное событие") << unknown;
  }
  EXPECT_EQ(KrnCockedEventToStr(kCockedOperationMask), "Маска для выделения кода операции");
  EXPECT_EQ(KrnCockedEventToStr(0), "\"Подвешенное\" событие");
  EXPECT_EQ(KrnCockedEventToStr(272), "Ожидаем ответы на команду \"Дать взятые\"");
  EXPECT_EQ(KrnCockedEventToStr(608),
            "Ожидаем ответ на команду терминалу (GPS-SMS) // not used yet!!!!");
  EXPECT_EQ(KrnCockedEventToStr(kCockedWindowMask), "Маска для инф. окон");
}

TEST(SmallTables, DisplayTables) {
  EXPECT_EQ(KrnGenderToStr(0), "Мужской");
  EXPECT_EQ(KrnGenderToStr(1), "Женский");
  EXPECT_EQ(KrnGenderToStr(2), "Неизвестный пол");
  EXPECT_EQ(KrnGenderToStr(-1), "Неизвестный пол");
  EXPECT_EQ(KrnPhoneKindToStr(1), "Объект.");
  EXPECT_EQ(KrnPhoneKindToStr(10), "Опов.");
  EXPECT_EQ(KrnPhoneKindToStr(9), "");
  EXPECT_EQ(KrnPhoneKindToStr(-4), "");
  EXPECT_EQ(KrnAlarmPotToStr(14), "Неиспр.объект");
  EXPECT_EQ(KrnAlarmPotToStr(9), "Сн. вз. без к-ды.");
  EXPECT_EQ(KrnAlarmPotToStr(0), "");
  EXPECT_EQ(KrnAlarmPotToStr(15), "");
}

}  // namespace
}  // namespace qardoa::krn
