#include "kernel/globals/command_menus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

std::vector<std::int16_t> MenuNumbers(const TCmdVekraAMenu& Menu) {
  std::vector<std::int16_t> numbers;
  for (const TCmdVekraA& entry : Menu) numbers.push_back(+entry.cmdNumber);
  return numbers;
}

const TCmdVekraA& MenuEntryOf(const TCmdVekraAMenu& Menu, std::int16_t Number) {
  for (const TCmdVekraA& entry : Menu) {
    if (entry.cmdNumber == Number) return entry;
  }
  throw std::runtime_error("no entry " + std::to_string(Number));
}

TEST(CommandMenus, VekraMenuOrderModesAndVersions) {
  TCmdVekraAMenu menu;
  ASSERT_TRUE(FillVekraCmdMenu(menu));
  EXPECT_EQ(MenuNumbers(menu),
            (std::vector<std::int16_t>{3, 4, 2, 9, 18, 19, 31, 0, 1, 5, 6, 7, 8, 10, 15, 16, 13,
                                       12, 14, 20, 60, 61, 63, 51, 21, 22, 11, 201, 202, 203,
                                       204, 205, 206}));
  for (const TCmdVekraA& entry : menu) EXPECT_EQ(+entry.cmdLength, 1024);
  const TCmdVekraA& wifiOff = MenuEntryOf(menu, 16);
  EXPECT_EQ(wifiOff.GetcmdLabel(), "Ethernet/Wi-Fi: Отключить Ethernet/Wi-Fi на 10 минут");
  EXPECT_EQ(+wifiOff.cmdModeAdd, 0);
  EXPECT_EQ(+wifiOff.cmdVerMajor, 2);
  EXPECT_EQ(+wifiOff.cmdVerMinor, 20);
  EXPECT_EQ(+wifiOff.cmdVerRelease, 97);
  EXPECT_EQ(+MenuEntryOf(menu, 3).cmdVerMajor, 0);
  EXPECT_EQ(+MenuEntryOf(menu, 6).cmdModeAdd, 2);
  EXPECT_EQ(+MenuEntryOf(menu, 206).cmdModeAdd, 130);
  EXPECT_EQ(+MenuEntryOf(menu, 204).cmdModeAdd, 128);
  EXPECT_EQ(MenuEntryOf(menu, 60).GetcmdLabel(), KrnGetCmdName(82));
  EXPECT_EQ(MenuEntryOf(menu, 63).GetcmdLabel(), KrnGetCmdName(80));
  EXPECT_EQ(+MenuEntryOf(menu, 61).cmdModeAdd, 256);
  EXPECT_EQ(+MenuEntryOf(menu, 61).cmdVerRelease, 83);
  const std::string label22 = KrnEventCodeToStr(368) + ": " + KrnEventCodeToStr(369);
  EXPECT_TRUE(label22.starts_with(MenuEntryOf(menu, 22).GetcmdLabel()));
  EXPECT_EQ(+MenuEntryOf(menu, 21).cmdVerMinor, 24);
  EXPECT_EQ(+MenuEntryOf(menu, 21).cmdVerRelease, 26);
}

TEST(CommandMenus, GeneralAndCommunicatorMenus) {
  TCmdVekraAMenu general;
  ASSERT_TRUE(FillGeneralCmdMenu(general));
  EXPECT_EQ(MenuNumbers(general), (std::vector<std::int16_t>{62, 3, 4, 2, 9, 18, 19, 31, 0, 1,
                                                             5, 7, 8, 16, 13, 12, 14, 51, 21,
                                                             22, 11}));
  for (const TCmdVekraA& entry : general) {
    EXPECT_EQ(entry.cmdVerMajor + entry.cmdVerMinor + entry.cmdVerRelease, 0);
  }
  EXPECT_EQ(+MenuEntryOf(general, 16).cmdModeAdd, 258);
  EXPECT_EQ(+MenuEntryOf(general, 21).cmdModeAdd, 2);

  TCmdVekraAMenu communicator;
  ASSERT_TRUE(FillCommunicatorCmdMenu(communicator));
  EXPECT_EQ(MenuNumbers(communicator),
            (std::vector<std::int16_t>{102, 100, 101, 103, 104, 105, 106, 107, 108, 113, 114,
                                       115, 109, 116, 117, 118, 110, 111, 112, 119, 120}));
  EXPECT_EQ(MenuEntryOf(communicator, 104).GetcmdLabel(),
            "Параметры подключения: Запросить для SIM 2");
  EXPECT_EQ(MenuEntryOf(communicator, 107).GetcmdLabel(),
            "Параметры подключения: Очистить для SIM 1");
  EXPECT_EQ(+MenuEntryOf(communicator, 107).cmdModeAdd, 2);
}

TEST(CommandMenus, ProcessWideMenusAndLogs) {
  ClearCmdMenus();
  EXPECT_TRUE(VekraCmdMenu()->empty());
  ASSERT_TRUE(InitCmdMenus());
  const auto held = CommunicatorCmdMenu();
  EXPECT_EQ(held->size(), 21u);
  EXPECT_EQ(VekraCmdMenu()->size(), 33u);
  EXPECT_EQ(GeneralCmdMenu()->size(), 21u);
  ClearCmdMenus();
  EXPECT_TRUE(GeneralCmdMenu()->empty());
  EXPECT_EQ(held->size(), 21u);  // a reader keeps what it got

  const auto& logs = VekraLogs();
  EXPECT_EQ(logs[0].GetLogLabel(), "dbg");
  EXPECT_EQ(logs[3].GetLogLabel(), "ethernet");
  EXPECT_EQ(logs[9].GetLogLabel(), "WLS");
  for (std::size_t i = 0; i < logs.size(); ++i)
    EXPECT_EQ(+logs[i].LogNumber, static_cast<int>(i));
  EXPECT_EQ(WorkModeName(0), "Штатный");
  EXPECT_EQ(WorkModeName(1), "\"ПРОВЕРКА\"");
  EXPECT_EQ(WorkModeName(2, "как было"), "как было");
}

TEST(CommandMenus, CommunicatorSmsCommands) {
  struct TCase {
    std::int32_t Number, N;
    const char* Param;
    bool Suppress;
    const char* Text;
  };
  const TCase cases[] = {
      {102, 0, "", false, "210"},      {103, 0, "", false, "86 1"},
      {104, 0, "", false, "86 1"},     {104, 2, "", false, "86 2"},
      {105, 2, "apn", false, "87 2 apn"}, {106, 1, "", false, ""},
      {107, 5, "", false, "88 1"},     {109, 0, "", false, "113"},
      {110, 0, "", false, "57"},       {111, 29, "x", false, "73 29 x"},
      {111, 30, "x", false, ""},       {111, -1, "x", false, ""},
      {111, 3, "", false, ""},         {112, 30, "", false, "79"},
      {112, 0, "", false, "79 0"},     {113, 0, "", false, "70 1"},
      {113, -1, "", false, "70"},      {113, 4, "", true, "70"},
      {113, 4, "", false, "70 4"},     {114, 0, "p", false, "81 1 p"},
      {114, 0, "", false, ""},         {115, 3, "", false, "71 3"},
      {116, 0, "", false, "64"},       {117, 5, "+7", false, "61 5 +7"},
      {117, 6, "+7", false, ""},       {118, 6, "", false, "69"},
      {118, 2, "", false, "69 2"},     {119, 0, "on", false, "85 on"},
      {119, 0, "", false, ""},         {120, 0, "", false, "84"},
      {100, 0, "x", false, ""},        {101, 0, "x", false, ""},
      {121, 0, "x", false, ""},
  };
  for (const TCase& c : cases) {
    std::string text = "old";
    EXPECT_EQ(GsmMenuCommandText(c.Number, text, c.N, c.Param, c.Suppress), *c.Text != 0)
        << c.Number << " " << c.N;
    EXPECT_EQ(text, c.Text) << c.Number << " " << c.N;
  }
}

TEST(CommandMenus, ChannelReportBehindItsSwitch) {
  (void)testing::TestLogFolder();
  KrnDiskFreeBytes = 1073741824;
  const std::string file = GetDatedLogFileName("CustChecker", "log", -1);
  ASSERT_FALSE(file.empty());
  KrnLogInfoChnVekraA = false;
  WriteInfoChnVekraAInLog(17, 1, 0x02000201, "Офис", "A-100");
  EXPECT_EQ(test::ReadFile(file), "");
  KrnLogInfoChnVekraA = true;
  WriteInfoChnVekraAInLog(17, 3, 0x030003F2, "Офис", "A-100");
  WriteInfoChnVekraAInLog(18, 0, 0x01000001, "Склад", "B-7");
  KrnLogInfoChnVekraA = false;
  const std::string text = test::ReadFile(file);
  EXPECT_THAT(text, ::testing::HasSubstr(
                        ":: [Запрос информации о каналах связи] Прибор П.Н. A-100 (id = 17): "
                        "(Офис) Получили информацию - Каналов связи: 3 (SIM1; SIM2; Неизвестен)."
                        " Активный канал: SIM2.\r\n"));
  EXPECT_THAT(text, ::testing::HasSubstr(
                        "Прибор П.Н. B-7 (id = 18): (Склад) Получили информацию - Каналов "
                        "связи: 1 (Ethernet). Активный канал: Неизвестен.\r\n"));
}

}  // namespace
}  // namespace qardoa::krn
