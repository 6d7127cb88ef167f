#include "kernel/globals/small_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "framework/base/bundle_info.h"
#include "framework/base/date_time.h"

namespace qardoa::krn {
namespace {

TEST(SmallHelpers, PackedDigits) {
  const std::vector<std::uint8_t> data{0x25, 0x86};
  EXPECT_EQ(BcdDigitsToInt(data, 0, 4), 2586u);
  EXPECT_EQ(BcdDigitsToInt(data, 1, 3), 586u);
  EXPECT_EQ(BcdDigitsToInt(data, 0, 0), 0u);
  EXPECT_EQ(BcdDigitsToInt(data, 0, -3), 0u);
  // Reading past the data ends the number instead of reading beyond it.
  EXPECT_EQ(BcdDigitsToInt(data, 2, 10), 86u);
  const std::vector<std::uint8_t> stopped{0x2F, 0x23};
  EXPECT_EQ(BcdDigitsToInt(stopped, 0, 4), 2u);
  EXPECT_EQ(GetNibble(data, 0), 2);
  EXPECT_EQ(GetNibble(data, 3), 6);
}

TEST(SmallHelpers, ReverseBits) {
  EXPECT_EQ(ReverseBits32(1), INT32_MIN);
  EXPECT_EQ(ReverseBits32(6), 1610612736);
  EXPECT_EQ(ReverseBits32(-1), 0);
  EXPECT_EQ(ReverseBits32(0), 0);
  EXPECT_EQ(ReverseBits32(INT32_MAX), -2);
}

TEST(SmallHelpers, AccessControlInputBits) {
  std::uint16_t state = 0;
  EXPECT_EQ(SKD_GetStateInputBit(state, 5), -1);
  SKD_SetStateInputBit(state, 5, 1);
  EXPECT_EQ(state, 6);
  EXPECT_EQ(SKD_GetStateInputBit(state, 5), 1);
  SKD_SetStateInputBit(state, 5, 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(SKD_GetStateInputBit(state, 5), 0);
  SKD_SetStateInputBit(state, 5, 2);
  SKD_SetStateInputBit(state, 7, 1);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(SKD_GetStateInputBit(state, 6), -1);
  SKD_SetStateInputBit(state, 6, 1);
  EXPECT_EQ(state, 2 | 8 | 16);
  EXPECT_EQ(SKD_GetStateInputBit(0xFFFF, 7), -1);
  std::uint16_t known = 77, mask = 77;
  EXPECT_FALSE(SkdInputBitMasks(4, known, mask));
  EXPECT_EQ(known, 77);
}

TEST(SmallHelpers, CommandTextFieldKeepsItsCapacity) {
  TCmdTextField field{};
  SetCmdText(field, "Поставить на охрану");
  EXPECT_EQ(GetCmdText(field), "Поставить на охрану");
  EXPECT_EQ(field.Bytes[0], 19);  // one byte per character in the kernel's code page
  SetCmdText(field, std::string(200, 'x'));
  EXPECT_EQ(field.Bytes[0], 150);
  EXPECT_EQ(GetCmdText(field), std::string(150, 'x'));
}

TEST(SmallHelpers, PluralForms) {
  struct Case {
    std::int32_t Unit, N;
    const char* Text;
  };
  for (const Case& c : std::vector<Case>{{0, 21, "21 день "},
                                         {0, 11, "11 дней "},
                                         {1, 3, "3 часа "},
                                         {2, 14, "14 минут "},
                                         {2, 112, "112 минут "},
                                         {2, 22, "22 минуты "},
                                         {3, 1, "1 секунда "},
                                         {4, 2, "2 недели "},
                                         {5, 5, "5 месяцев "},
                                         {1, -1, "-1 часов "},
                                         {3, 0, ""},
                                         {6, 3, ""}}) {
    EXPECT_EQ(PluralUnitText(c.Unit, c.N), c.Text) << c.Unit << " " << c.N;
  }
}

TEST(SmallHelpers, DurationInWords) {
  const TDateTime from = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);
  const TDateTime to = EncodeDateTime(2024, 3, 2, 12, 0, 5, 0);
  EXPECT_EQ(DurationInWords(from, to), "1 день 2 часа 5 секунд ");
  EXPECT_EQ(DurationInWords(from, from + 1.0 / 24 / 60 * 3 + 0.4 / 86400), "3 минуты ");
  EXPECT_EQ(DurationInWords(from, from), "");
}

TEST(SmallHelpers, Transliteration) {
  EXPECT_EQ(TranslitRusToLat("Щука", false), "Wuka");
  EXPECT_EQ(TranslitRusToLat("Щука", true), "Щука");
  EXPECT_EQ(TranslitRusToLat("Ёжик Чуча, ЪЬ съешь № 5!", false),
            "Jozhik Chucha, #\" s#esh\" # 5!");
  EXPECT_EQ(TranslitRusToLat("эюя ЭЮЯ хц", false), "jejuja JeJuJa xc");
}

TEST(SmallHelpers, ErrorNumberTexts) {
  EXPECT_EQ(ErrNoToStr(2), "ErrNo 2\"No such file or directory\"");
  EXPECT_EQ(ErrNoToStr(1), "ErrNo 1\"Operation not permitted\"");
  EXPECT_EQ(ErrNoToStr(12), "ErrNo 12\"Out of memory\"");
  EXPECT_EQ(ErrNoToStr(34), "ErrNo 34\"Math result not representable\"");
  EXPECT_EQ(ErrNoToStr(35), "ErrNo 35");
  EXPECT_EQ(ErrNoToStr(0), "ErrNo 0");
  EXPECT_EQ(ErrNoToStr(-5), "ErrNo -5");
}

TEST(SmallHelpers, KernelVersionTexts) {
  EXPECT_EQ(KrnVersionText(3, 8, 3, 9), "3.8.3 (9) ");
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  BundleInfo::Version(major, minor, release, build);
  std::string buildText;
  EXPECT_EQ(GetKrnVersion(buildText), BundleInfo::Version(false));
  EXPECT_EQ(buildText, std::to_string(build));
  EXPECT_EQ(GetKrnVersionText(), KrnVersionText(major, minor, release, build));
}

TEST(SmallHelpers, CharacterAsKernelByte) {
  EXPECT_EQ(StrToBytesKrn("aЖb", 2), 0xC6);  // Ж in Windows-1251
  EXPECT_EQ(StrToBytesKrn("aЖb", 3), 'b');
  EXPECT_EQ(StrToBytesKrn("aЖb", 0), 0);
  EXPECT_EQ(StrToBytesKrn("aЖb", 4), 0);
}

TEST(SmallHelpers, FirmwareUpdateTexts) {
  struct Case {
    std::int32_t State, StartKind, Channel, Reason;
    const char* Text;
    const char* Result;
  };
  for (const Case& c : std::vector<Case>{
           {7, 2, 1, 0, "", "Старт обновления по команде с прибора (GPRS)"},
           {7, 1, 5, 0, "", "Старт обновления"},
           {8, 0, 0, 0xFE, "", "Ошибка при загрузке обновления - Ошибка приёма (Eth)"},
           {8, 0, 2, 0x1FF, "", "Ошибка при загрузке обновления - Ошибка передачи (Wi-Fi)"},
           {8, 0, 9, 0x80, "", "Ошибка при загрузке обновления - (код -128)"},
           {8, 0, 9, 0x7F, "", "Ошибка при загрузке обновления"},
           {2, 0, 9, 0, "T", "T (по расписанию)"},
           {2, 2, 0, 0, "T", "T (по команде с прибора, Eth)"},
           {2, 1, 9, 0, "T", "T"},
           {0, 0, 0, 1, "", "Отсутствует обновление ПО для данного прибора (по расписанию)"},
           {0, 2, 0, 2, "", "Отсутствует более новое ПО"},
           {0, 2, 0, 7, "", "Отсутствует обновление ПО"},
           {1, 0, 0, 0, "fw.bin", "Доступно обновление: fw.bin (по расписанию)"},
           {1, 2, 0, 0, "", "Доступно обновление"},
           {3, 0, 1, 0, "Готово", "Готово (GPRS)"},
           {5, 0, 1, 0, "", "Не настроены параметры обновления"},
           {6, 0, 1, 0, "10.0.0.1", "Нет доступа к серверу \"10.0.0.1\" (GPRS)"},
           {9, 0, 0, 0, "x", ""},
           {-1, 0, 0, 0, "x", ""}}) {
    EXPECT_EQ(FwUpdateStatusText(c.State, c.StartKind, c.Channel, c.Reason, c.Text), c.Result)
        << c.State << " " << c.StartKind << " " << c.Channel;
  }
}

TEST(SmallHelpers, Hooks) {
  NoOp1("history", "select 1");
  NoOp2("trace", 1);
  EXPECT_EQ(GetRemainingThreadCount(), 0);
  EXPECT_EQ(TimeToLogStr2(EncodeTime(1, 2, 3, 45)), "01:02:03:045");
}

}  // namespace
}  // namespace qardoa::krn
