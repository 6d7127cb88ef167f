#include "kernel/types/code_predicates.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(CodePredicates, FlagWordAndCodeTests) {
  struct TCase {
    const char* What;
    std::function<bool()> Test;
    bool Expected;
  };
  const std::vector<TCase> cases = {
      {"active 0x01", [] { return KrnObjIsActive(0x01); }, true},
      {"active 0x3E", [] { return KrnObjIsActive(0x3E); }, false},
      {"flag1 0x02", [] { return KrnObjIsFlag1(0x02); }, true},
      {"flag1 0x01", [] { return KrnObjIsFlag1(0x01); }, false},
      {"active+3 0x09", [] { return KrnObjIsActiveFlag3(0x09); }, true},
      {"active+3 0x08", [] { return KrnObjIsActiveFlag3(0x08); }, false},
      {"active+3 0x01", [] { return KrnObjIsActiveFlag3(0x01); }, false},
      {"no3 0x09", [] { return KrnObjIsActiveNoFlag3(0x09, false); }, false},
      {"no3 0x09 ignore", [] { return KrnObjIsActiveNoFlag3(0x09, true); }, true},
      {"no3 0x08", [] { return KrnObjIsActiveNoFlag3(0x08, false); }, false},
      {"no3 0x08 ignore", [] { return KrnObjIsActiveNoFlag3(0x08, true); }, false},
      {"no3 0x01", [] { return KrnObjIsActiveNoFlag3(0x01, false); }, true},
      {"test 0x20", [] { return KrnObjIsTestMode(0x20); }, true},
      {"test 0x1F", [] { return KrnObjIsTestMode(0x1F); }, false},
      {"emergency 3", [] { return KrnIsEmergencyKeyType(3, false); }, false},
      {"emergency 3 flag", [] { return KrnIsEmergencyKeyType(3, true); }, true},
      {"emergency 2", [] { return KrnIsEmergencyKeyType(2, false); }, true},
      {"emergency 4", [] { return KrnIsEmergencyKeyType(4, false); }, true},
      {"emergency 6", [] { return KrnIsEmergencyKeyType(6, false); }, true},
      {"emergency 5", [] { return KrnIsEmergencyKeyType(5, false); }, false},
      {"24h 4", [] { return KrnIsRoundTheClockLoop(162, 4, true, false); }, true},
      {"24h 8", [] { return KrnIsRoundTheClockLoop(162, 8, true, false); }, true},
      {"24h 3", [] { return KrnIsRoundTheClockLoop(162, 3, false, false); }, true},
      {"24h 3 no fire", [] { return KrnIsRoundTheClockLoop(162, 3, true, false); }, false},
      {"24h 21", [] { return KrnIsRoundTheClockLoop(162, 21, false, false); }, true},
      {"24h 21 no fire", [] { return KrnIsRoundTheClockLoop(162, 21, true, true); }, false},
      {"24h 9", [] { return KrnIsRoundTheClockLoop(162, 9, false, false); }, false},
      {"24h 9 with 9", [] { return KrnIsRoundTheClockLoop(162, 9, false, true); }, true},
      {"24h 1", [] { return KrnIsRoundTheClockLoop(162, 1, false, true); }, false},
      {"24h type 161", [] { return KrnIsRoundTheClockLoop(161, 4, false, true); }, false},
      {"model 200", [] { return KrnIsModel200To251(200); }, true},
      {"model 251", [] { return KrnIsModel200To251(251); }, true},
      {"model 199", [] { return KrnIsModel200To251(199); }, false},
      {"model 252", [] { return KrnIsModel200To251(252); }, false},
      {"strings 178", [] { return KrnIsStringOwnerObjType(178); }, true},
      {"strings 280", [] { return KrnIsStringOwnerObjType(280); }, true},
      {"strings 157", [] { return KrnIsStringOwnerObjType(157); }, false},
      {"regime kind 0", [] { return TArmedWithOutRezTimeTypeEventHelper::isEventForCheck(0); }, true},
      {"regime kind 2", [] { return TArmedWithOutRezTimeTypeEventHelper::isEventForCheck(2); }, true},
      {"regime kind 3", [] { return TArmedWithOutRezTimeTypeEventHelper::isEventForCheck(3); }, false},
      {"regime kind 258", [] { return TArmedWithOutRezTimeTypeEventHelper::isEventForCheck(258); }, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Test(), c.Expected) << c.What;
}

TEST(CodePredicates, BranchDisabledChangesBitFourOnly) {
  std::int16_t flags = 0x0021;
  KrnSetObjBranchDisabled(flags, true);
  EXPECT_EQ(flags, 0x0031);
  KrnSetObjBranchDisabled(flags, true);
  EXPECT_EQ(flags, 0x0031);
  KrnSetObjBranchDisabled(flags, false);
  EXPECT_EQ(flags, 0x0021);
  std::int16_t all = -1;
  KrnSetObjBranchDisabled(all, false);
  EXPECT_EQ(static_cast<std::uint16_t>(all), 0xFFEF);
}

TEST(CodePredicates, NumbersAndMasks) {
  EXPECT_EQ(KrnPotNumToMask(1), 0x1u);
  EXPECT_EQ(KrnPotNumToMask(31), 0x40000000u);
  for (const std::uint32_t pot : {0u, 32u, 33u, 64u, 0xFFFFFFFFu}) EXPECT_EQ(KrnPotNumToMask(pot), 0u);
  EXPECT_EQ(KrnCalcCustMask(0xFFFF, 2), 0x1000);
  EXPECT_EQ(KrnCalcCustMask(0xFFFF, 3), 0x5000);
  EXPECT_EQ(KrnCalcCustMask(0, 1), 0x4000);
  EXPECT_EQ(KrnCalcCustMask(-1, 0xFE), 0x1000);
  EXPECT_EQ(KrnCalcCustMask(0xEFFF, 0), 0);
  EXPECT_EQ(KrnObjTypeToStringKind(280), 4);
  EXPECT_EQ(KrnObjTypeToStringKind(178), 1);
  EXPECT_EQ(KrnObjTypeToStringKind(-1), 1);
}

TEST(CodePredicates, Names) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {KrnLoopSubtypeToStr(1), "ОПС"},
      {KrnLoopSubtypeToStr(8), "КТС/ОПС"},
      {KrnLoopSubtypeToStr(12), "Д.ввод"},
      {KrnLoopSubtypeToStr(14), "Дверь"},
      {KrnLoopSubtypeToStr(23), "Технологический ВС-03"},
      {KrnLoopSubtypeToStr(25), "Управляющий"},
      {KrnLoopSubtypeToStr(13), "Неизвестный тип 13"},
      {KrnLoopSubtypeToStr(0), "Неизвестный тип 0"},
      {KrnLoopSubtypeToStr(26), "Неизвестный тип 26"},
      {KrnLoopSubtypeToStr(-3), "Неизвестный тип -3"},
      {KrnSimNumToStr(1), "SIM 1"},
      {KrnSimNumToStr(8), "SIM 8"},
      {KrnSimNumToStr(9), ""},
      {KrnSimNumToStr(0), ""},
      {KrnChannelToStr(0), "Неизвестен"},
      {KrnChannelToStr(1), "Ethernet"},
      {KrnChannelToStr(3), "SIM2"},
      {KrnChannelToStr(4), ""},
      {KrnChannelToStr(-1), ""},
      {THelperProxyType::GetSocksVersion(tptNone), ""},
      {THelperProxyType::GetSocksVersion(tptHTTP), ""},
      {THelperProxyType::GetSocksVersion(tptSOCKS4), "4"},
      {THelperProxyType::GetSocksVersion(tptSOCKS4A), "4A"},
      {THelperProxyType::GetSocksVersion(tptSOCKS5), "5"},
      {KrnAppCodeToStr(20, false, true), "Веб-интерфейс инженера"},
      {KrnAppCodeToStr(20, false, false), "Менеджер базы данных"},
      {KrnAppCodeToStr(26, true, false), KrnAppCodeToStr(27, true, false)},
      {KrnAppCodeToStr(32, false, false), "Неизвестное приложение"},
      {KrnAppCodeToStr(32, true, true), ""},
      // Outside the 16-bit code, not a code that wraps onto 20.
      {KrnAppCodeToStr(65536 + 20, false, true), "Неизвестное приложение"},
      {KrnAppCodeToStr(-1, true, false), ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
}

TEST(CodePredicates, ArmedOutsideRegimeTimeActions) {
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(-1), "-");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(0),
            "Сбросить флаг \"взят вне режимного времени\" в maskCust. Записать в Историю "
            "\"начало режимного времени\"");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(7),
            "Удален временной интервал во временной зоне.");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(9),
            "Режимное время \"ВСЕГДА\" или \"НИКОГДА\". Сбросить флаг \"взят вне режимного "
            "времени\" в maskCust. Не записывать в Историю");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(-2), "Неизвестное действие (-2)");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(11), "Неизвестное действие (11)");
  EXPECT_EQ(TArmedWithOutRezTimeTypeWorkHelper::ToString(INT_MIN),
            "Неизвестное действие (-2147483648)");
}

}  // namespace
}  // namespace qardoa::krn
