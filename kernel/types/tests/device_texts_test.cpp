#include "kernel/types/device_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qardoa::krn {
namespace {

TEST(DeviceTexts, ModelNames) {
  EXPECT_EQ(KrnDevModelTableSize(), 42u);  // 41 models, one of them under two codes
  std::string full = "stale";
  EXPECT_EQ(KrnDevModelToStr(100, 3, full, 0), "64.3");
  EXPECT_EQ(full, "");
  EXPECT_EQ(KrnDevModelToStr(1025, 2, full, 1), "401.2");
  EXPECT_EQ(full, "");
  const std::string text = KrnDevModelCodeToStr(1025, 2);
  EXPECT_NE(text.find("(код изделия 4012)"), std::string::npos) << text;
  EXPECT_EQ(KrnDevModelCodeToStr(0, 2), "");

  std::string other;
  // Variants of a model have their own entries; unlisted ones take the default.
  EXPECT_NE(KrnDevModelToStr(1025, 2, full, 0), KrnDevModelToStr(1025, 3, other, 0));
  EXPECT_EQ(KrnDevModelToStr(1025, 9, full, 0), KrnDevModelToStr(1025, 1, other, 0));
  EXPECT_FALSE(full.empty());
  // Shared entries.
  EXPECT_EQ(KrnDevModelToStr(913, 1, full, 0), KrnDevModelToStr(913, 3, other, 0));
  EXPECT_EQ(KrnDevModelToStr(913, 6, full, 0), KrnDevModelToStr(913, -1, other, 0));
  EXPECT_NE(KrnDevModelToStr(913, 6, full, 0), KrnDevModelToStr(913, 0, other, 0));
  EXPECT_EQ(KrnDevModelToStr(1073, 7, full, 0), KrnDevModelToStr(1043, 6, other, 0));
  EXPECT_EQ(full, other);
  EXPECT_EQ(KrnDevModelToStr(1073, 5, full, 0), KrnDevModelToStr(1043, 5, other, 0));
  EXPECT_EQ(KrnDevModelToStr(1032, 0, full, 0), KrnDevModelToStr(1027, 6, other, 0));
  EXPECT_EQ(KrnDevModelToStr(1347, 0, full, 0), KrnDevModelToStr(1300, 1, other, 0));
  EXPECT_EQ(KrnDevModelToStr(905, 0, full, 0), KrnDevModelToStr(912, 0, other, 0));
}

TEST(DeviceTexts, CodeTexts) {
  EXPECT_EQ(ii_const_3::KrnModuleTypeToStr(33), "С2000-КДЛ");
  EXPECT_EQ(ii_const_3::KrnModuleTypeToStr(7), "Тип 7");
  EXPECT_EQ(KrnRadioSourceToStr(24, 33), "");
  EXPECT_EQ(KrnRadioSourceToStr(24, 96), "Оповещатель Ладога-РК");
  EXPECT_EQ(KrnRadioSourceToStr(60, 0), "Code=60");
  EXPECT_EQ(KrnRadioSourceToStr(35, 0), "Блокирование радиоэфира Астра-РИ-M-РПУ");
  EXPECT_EQ(KrnLoopStateToStr(12), "Код состояния (12)");
  EXPECT_EQ(KrnLoopStateToStr(5), "КЗ на +");
  EXPECT_FALSE(KrnLoopStateIsOffNormal(2));
  EXPECT_FALSE(KrnLoopStateIsOffNormal(14));
  EXPECT_TRUE(KrnLoopStateIsOffNormal(3));

  struct LoopEventCase {
    std::int32_t State;
    std::int32_t Event;
    std::string Text;
  };
  for (const LoopEventCase& c :
       {LoopEventCase{0, 678, "КЗ на землю"}, {5, 678, "КЗ на +"}, {2, 671, ""}, {4, 679, ""},
        {7, 674, "Авария"}, {11, 674, "Авария/тревога"}, {3, 672, "Пожар"},
        {99, 672, "Код состояния (99)"}}) {
    std::string text = "x";
    EXPECT_EQ(KrnLoopStateToEvent(c.State, text), c.Event) << c.State;
    EXPECT_EQ(text, c.Text) << c.State;
  }

  EXPECT_EQ(KrnSkdErrorToStr(17), "Неизвестный код ошибки (11)");
  EXPECT_EQ(KrnSkdErrorToStr(201), "Неисправность энергонезависимой памяти ");
  EXPECT_EQ(KrnSkdCmdToStr(72), "Полная очистка контроллера");
  EXPECT_EQ(KrnSkdCmdToStr(1), "Неизвестная команда");
  EXPECT_EQ(KrnConfigCmdToStr(35), "Получить количествово ключей");
  EXPECT_EQ(KrnConfigErrorToStr(1), "Неизвестная ошибка");
  EXPECT_EQ(KrnContactIdCmdToStr(2), "Отправка сообщения");
  EXPECT_EQ(KrnContactIdErrorToStr(250), "Отсутствует сигнал \"подтверждения\"");
  EXPECT_EQ(KrnContactIdErrorToStr(1), "Неизвестный код ошибки");

  std::string name = "x";
  EXPECT_EQ(KrnSkdParamName(20, name), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(KrnSkdParamName(64, name), 4);
  EXPECT_EQ(name, "Время");

  EXPECT_EQ(Krn011StageToStr(atUpdatingFW, ufwStarting), "Старт загрузки файла");
  EXPECT_EQ(Krn011StageToStr(atUpdatingFW, ufwLoadingFromFlashOntoInternal2),
            "Копирование во внутреннюю память{ждём ответ}");
  EXPECT_EQ(Krn011StageToStr(atReadingParam, 2), "m=1,s=2");
  EXPECT_EQ(Krn011StageToStr(atUpdatingFW, 7), "m=0,s=7");
}

void PutShleifEntry(TKrnConfigTreeNodeRec2& Node, std::size_t Index, std::int16_t Acp1,
                    std::int16_t Acp2, std::uint8_t Code, const std::string& Inf) {
  TShleifSettings entry{};
  entry.len = sizeof(TShleifSettings);
  entry.acp1 = Acp1;
  entry.acp2 = Acp2;
  entry.CODE = Code;
  entry.Setinf(Inf);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&Node.ObjInfo) + Index * sizeof entry, &entry,
              sizeof entry);
}

TEST(DeviceTexts, LoopValueTables) {
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  PutShleifEntry(*node, 0, -1, 7, 3, "Семь");
  PutShleifEntry(*node, 1, 5, 10, 4, "Пять-десять");
  node->State = 2;

  EXPECT_EQ(GetShleifSettings(node.get()).size(), 2u);
  EXPECT_TRUE(GetShleifSettings(nullptr).empty());
  TShleifSettings entry{};
  EXPECT_TRUE(GetShleif_ByAcp(node.get(), 7, entry));
  EXPECT_EQ(entry.Getinf(), "Семь");
  EXPECT_TRUE(GetShleif_ByAcp(node.get(), 6, entry));
  EXPECT_EQ(entry.Getinf(), "Пять-десять");
  EXPECT_FALSE(GetShleif_ByAcp(node.get(), 11, entry));
  EXPECT_TRUE(GetShleif_ByCode(node.get(), 4, entry));
  EXPECT_EQ(entry.acp1, 5);
  EXPECT_EQ(GetShliefInf_ByCode(node.get(), 3, true), "Семь");
  EXPECT_EQ(GetShliefInf_ByCode(node.get(), 19, true), "<значение 00010011 (19)>");
  EXPECT_EQ(GetShliefInf_ByCode(node.get(), 19, false), "");

  // A count beyond the node's room reads only what fits.
  node->State = 1000;
  EXPECT_EQ(GetShleifSettings(node.get()).size(), 55u);
  node->State = 0;
  EXPECT_TRUE(GetShleifSettings(node.get()).empty());
}

}  // namespace
}  // namespace qardoa::krn
