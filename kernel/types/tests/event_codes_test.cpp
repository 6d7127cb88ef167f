#include "kernel/types/event_codes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/conversions.h"

namespace qardoa::krn {
namespace {

TEST(EventCodes, TableHoldsEveryCodeOfBothRanges) {
  int count = 0;
  for (std::int32_t code = -10; code <= 2100; ++code) {
    if (!KrnEventCodeToStr(code, true).empty()) ++count;
  }
  EXPECT_EQ(count, 726);
  // 1200 and 1201 are the only texts between 1079 and 1999.
  for (std::int32_t code = 1079; code <= 1999; ++code) {
    EXPECT_EQ(EventCodeText(code).empty(), code != 1200 && code != 1201) << code;
  }
}

TEST(EventCodes, SampleTexts) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1, "Неизвестный ключ"},
      {64, "Закрыть дверь"},
      {127, "Пожарная тревога"},
      {213, "\"ПРОВЕРКА\" включена"},
      {214, "\"ПРОВЕРКА\" выключена"},
      {280, "Саботаж: установлена перемычка \"LOAD\""},
      {501, "Взят"},
      {578, "Восстановление  подчиненного"},
      {618, "Тревога  - нет соответствия"},
      {731, "Нет связи с GSM терминалом. Нет питания или отсутствует соединение между "
            "терминалом и компьютером"},
      {917, "Экипаж \"Тревога ТК!\""},
      {1078, "Выключить реле на время"},
      {1201, "Приложение отключено"},
      {2000, "Разрешено подключение"},
      {2028, "Возобновлена запись протокола работы"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(KrnEventCodeToStr(code), text) << code;
}

TEST(EventCodes, ReplicatorMessageBeginsWithALatinC) {
  const std::string text = KrnEventCodeToStr(2003);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], 'C');
  EXPECT_EQ(text.substr(1), "ообщение от репликатора");
}

TEST(EventCodes, SharedTextsStayDistinctCodes) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> pairs = {
      {24, 254},  {311, 621}, {312, 620}, {470, 560}, {518, 652},  {540, 541}, {542, 543},
      {544, 546}, {750, 780}, {753, 783}, {755, 1006}, {760, 836}, {765, 1017}};
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(KrnEventCodeToStr(a), KrnEventCodeToStr(b)) << a << " " << b;
  }
  EXPECT_EQ(KrnEventCodeToStr(24), "Доступ запрещен");
}

TEST(EventCodes, CodesWithoutTextGetTheFallbackOrNothing) {
  for (const std::int32_t code : {0, 19, 1202, 1999, 2029, -5, INT_MIN, INT_MAX}) {
    EXPECT_EQ(KrnEventCodeToStr(code, false),
              "Неизвестное событие (Код = " + std::to_string(code) + ")");
    EXPECT_EQ(KrnEventCodeToStr(code, true), "");
  }
  EXPECT_EQ(KrnEventCodeToStr(0), "Неизвестное событие (Код = 0)");
  EXPECT_EQ(KrnEventCodeToStr(-5), "Неизвестное событие (Код = -5)");
}

TEST(EventCodes, EveryTextIsStoredInTheKernelCodePage) {
  for (std::int32_t code = 0; code <= 2028; ++code) {
    const std::string text = KrnEventCodeToStr(code, true);
    if (text.empty()) continue;
    std::string bytes;
    EXPECT_TRUE(TryStrToCodepage(text, bytes, false, CodePage::Cp1251)) << code;
  }
}

TEST(EventCodes, ArmEffect) {
  for (const std::int32_t code : {316, 317, 479, 501, 504, 539, 564, 625, 632, 694, 695})
    EXPECT_EQ(KrnEventArmEffect(code), 1) << code;
  for (const std::int32_t code : {79, 309, 311, 315, 502, 512, 568, 600, 611, 622, 629, 631, 669,
                                  690, 693, 699, 737, 750, 756, 780, 783})
    EXPECT_EQ(KrnEventArmEffect(code), -1) << code;
  for (const std::int32_t code : {0, 310, 320, 510, 623, 628, 757, 781, -1, INT_MAX})
    EXPECT_EQ(KrnEventArmEffect(code), 0) << code;
}

TEST(EventCodes, FireAndCrewEvents) {
  for (std::int32_t code = 0; code <= 2100; ++code) {
    EXPECT_EQ(KrnIsFireAlarmEvent(code), code == 568 || code == 601) << code;
    EXPECT_EQ(KrnIsCrewEvent(code), (code >= 750 && code <= 756) || code == 780 || code == 783)
        << code;
  }
  for (const std::int32_t code : {754, 757, 780, 783, 1004, 1007, 1018})
    EXPECT_TRUE(KrnIsCrewReportEvent(code)) << code;
  for (const std::int32_t code : {753, 758, 1003, 1008, 1017, 0})
    EXPECT_FALSE(KrnIsCrewReportEvent(code)) << code;
}

TEST(EventCodes, CrewLabelsAndAlarmKinds) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> labels = {
      {260, 754}, {261, 755}, {262, 756}, {263, 757}, {259, 0}, {264, 0}, {-1, 0}};
  for (const auto& [kind, event] : labels) EXPECT_EQ(KrnCrewLabelToEventCode(kind), event);
  const std::vector<std::pair<std::int32_t, std::int32_t>> kinds = {
      {1, 127}, {2, 126}, {3, 125}, {4, 124}, {5, 123}, {6, 121}, {16, 122}, {32, 512},
      {0, 0},   {7, 0},   {8, 0},   {48, 0},  {-1, 0}};
  for (const auto& [kind, event] : kinds) EXPECT_EQ(KrnAlarmKindToEventCode(kind), event) << kind;
}

TEST(EventCodes, LoopRestoreSteps) {
  struct TCase {
    std::int32_t Step, ObjType, Subtype, Event;
  };
  const std::vector<TCase> cases = {
      {0, 162, 3, 601},  {1, 162, 3, 697},  {2, 162, 3, 695},  {3, 162, 3, 693},
      {0, 162, 4, 611},  {1, 162, 8, 597},  {2, 162, 4, 479},  {3, 162, 8, 478},
      {0, 162, 21, 690}, {1, 162, 21, 696}, {2, 162, 21, 694}, {3, 162, 21, 692},
      {0, 162, 1, 512},  {1, 162, 9, 698},  {2, 162, 0, 579},  {3, 162, 25, 691},
      {1, 100, 21, 698}, {0, 100, 3, 512},  {4, 162, 3, 520},  {-1, 162, 3, 520},
      {4, 100, 0, 520},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(KrnLoopRestoreEventCode(c.Step, c.ObjType, c.Subtype), c.Event)
        << c.Step << " " << c.ObjType << " " << c.Subtype;
  }
}

TEST(EventCodes, ComposedEventName) {
  EXPECT_EQ(KrnComposeEventName("Запрос на взятие", ""), "Запрос на взятие");
  EXPECT_EQ(KrnComposeEventName("Запрос на взятие", " \t "), "Запрос на взятие");
  EXPECT_EQ(KrnComposeEventName("Запрос на взятие", " ключ 12 "), "Запрос на взятие ( ключ 12 )");
  std::string longInfo;
  for (int i = 0; i < 300; ++i) longInfo += "ж";
  const std::string name = KrnComposeEventName("Код", longInfo);
  EXPECT_EQ(name, "Код (" + longInfo.substr(0, 2 * 250));  // 255 letters, each of two bytes
}

}  // namespace
}  // namespace qardoa::krn
