#include "kernel/globals/state_words.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qardoa::krn {
namespace {

TEST(StateWords, StateWordTexts) {
  EXPECT_EQ(StateWordToText(0x03000000, true), "Снят, Взят");
  EXPECT_EQ(StateWordToText(0x03000000, false), "Снят с охраны, Взят под охрану");
  EXPECT_EQ(StateWordToText(0, true), "");
  EXPECT_EQ(StateWordToText(0, false), "");
  // Bits without text add nothing; the table order, not the bit order, decides.
  EXPECT_EQ(StateWordToText(0x200000CF, true), "Подбор кода");
  EXPECT_EQ(StateWordToText(0x80010020, true), "ТК!, Сраб. датчик, Буксир.");
  EXPECT_EQ(StateWordToText(0x80000000, false), "Cработал датчик (любой)");
  EXPECT_EQ(StateWordToText(0x20000, false),
            "Зафиксировано включение зажигания в состоянии \"взят под охрану\"");
  EXPECT_EQ(StateWordToText(0x200000, true), "Слеж.");
}

TEST(StateWords, PowerFlagsAndMarkedWords) {
  EXPECT_EQ(PowerFlagsToText(0x45), "Взлом!; Нет.осн.пит; Заряд акк.; ");
  EXPECT_EQ(PowerFlagsToText(0x8A), "<11В; ");
  EXPECT_EQ(PowerFlagsToText(0), "");
  struct TCase {
    std::uint32_t Word;
    bool Marked;
  };
  const TCase cases[] = {
      {0x0001040A, true},  {0x0007040A, false}, {0x0001000A, false}, {0xFF20FF0C, true},
      {0x00100408, true},  {0x0006040B, true},  {0x0000040A, false}, {0x0001040D, false},
      {0x0011040A, false}, {0x00010409, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsStateWordMarked(c.Word), c.Marked) << std::hex << c.Word;
}

TEST(StateWords, CarStateWithTowing) {
  std::string summary, active, outShort, inFull, outFull;
  EXPECT_EQ(CarStateToTexts(0x1906, -1, -1, summary, active, outShort, inFull, outFull), "");
  EXPECT_EQ(summary, "Тревога Буксир.;");
  EXPECT_EQ(active, "");
  EXPECT_EQ(inFull, "");
  EXPECT_EQ(outShort, "");
}

TEST(StateWords, CarStateInputsAndOutputs) {
  std::string summary = "x", active = "x", outShort = "x", inFull = "x", outFull = "x";
  CarStateToTexts(255, 0, 0x12, summary, active, outShort, inFull, outFull);
  EXPECT_EQ(active, "");
  EXPECT_EQ(inFull,
            "Зажигание(норм); ДВЕРЬ(норм); КЛЮЧ(норм); ТК(норм); Датчик(норм); "
            "Сигнализация(норм); ");
  EXPECT_EQ(outShort, "Доп1 выкл;Блокировка ВКЛ;Доп2 выкл;Дверь выкл;Сирена ВКЛ");
  EXPECT_EQ(outFull,
            "Доп1(выкл); Блокировка (ВКЛ); Доп2 (выкл); Дверь (выкл); Сирена (ВКЛ)");
  // No state part at 255 and below, but the blocked engine and the siren still show.
  EXPECT_EQ(summary, " Двиг. забл.;  Сирена; ");

  CarStateToTexts(0x20BA, 0x09, -1, summary, active, outShort, inFull, outFull);
  EXPECT_EQ(summary, "Взят Двиг. забл.;  Нет осн. пит. Сраб. датчик аксел-ра Подбор;");
  EXPECT_EQ(active, "Вкл. заж.; ТК!; ");
  EXPECT_EQ(outShort, "");
  CarStateToTexts(0x01A0, -1, -1, summary, active, outShort, inFull, outFull);
  EXPECT_EQ(summary, "Снят Низкое пит. Сраб. датчик аксел-ра");
  CarStateToTexts(0x05FF, -1, -1, summary, active, outShort, inFull, outFull);
  EXPECT_EQ(summary, "");
}

TEST(StateWords, BitsAndTrackerLoops) {
  const std::array<std::uint8_t, 3> data = {0xA5, 0x0F, 0x80};
  EXPECT_EQ(ExtractBits(data, 0, 8), 0xA5u);
  EXPECT_EQ(ExtractBits(data, 4, 8), 0xFAu);
  EXPECT_EQ(ExtractBits(data, 23, 1), 1u);
  EXPECT_EQ(ExtractBits(data, 23, 5), 1u);  // beyond the data reads as 0
  EXPECT_EQ(ExtractBits(data, 0, 0), 0u);
  EXPECT_EQ(ExtractBits(data, 0, -3), 0u);
  EXPECT_EQ(ExtractBits(data, -2, 4), 4u);

  const std::uint64_t word = 0x3700000000000005ull;  // bits 0-2 = 5, 56-58 = 7, 60-61 = 3
  EXPECT_EQ(TrackerLoopState(2, 1, word), 5u);
  EXPECT_EQ(TrackerLoopState(12, 1, word), 5u);
  EXPECT_EQ(TrackerLoopState(6, 8, word), 5u);
  EXPECT_EQ(TrackerLoopState(6, 1, word), 7u);
  EXPECT_EQ(TrackerLoopState(18, 1, word), 7u | (3u << 3));
  EXPECT_EQ(TrackerLoopState(18, 8, word), 5u);  // bits 4-5 are 0
  EXPECT_EQ(TrackerLoopState(3, 1, word), 0u);
  EXPECT_EQ(TrackerLoopAlarmBit(2, 2, 0x80), 1u);
  EXPECT_EQ(TrackerLoopAlarmBit(2, 2, 0x40), 0u);
  EXPECT_EQ(TrackerLoopAlarmBit(18, 1, 1ull << 59), 1u);
  EXPECT_EQ(TrackerLoopAlarmBit(6, 8, 0x08), 1u);
  for (const std::int32_t loop : {0, 9, -1, 100}) {
    EXPECT_EQ(TrackerLoopState(18, loop, ~0ull), 0u) << loop;
    EXPECT_EQ(TrackerLoopAlarmBit(2, loop, ~0ull), 0u) << loop;
  }
}

TEST(StateWords, LoopAndZoneNames) {
  EXPECT_EQ(LoopStateName(0), "КЗ на землю");
  EXPECT_EQ(LoopStateName(4), "Тревога");
  EXPECT_EQ(LoopStateName(9), "Норма");
  EXPECT_EQ(LoopStateName(5), "Неизв.");
  EXPECT_EQ(ZoneStateName("1"), "Взят");
  EXPECT_EQ(ZoneStateName("3"), "Тревога");
  EXPECT_EQ(ZoneStateName("4"), "Неизв.");
  EXPECT_EQ(ZoneStateName(""), "Неизв.");
}

}  // namespace
}  // namespace qardoa::krn
