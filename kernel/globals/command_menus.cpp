#include "kernel/globals/command_menus.h"

#include <exception>
#include <mutex>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

std::atomic<bool> KrnLogInfoChnVekraA{false};

namespace {

// One entry as written down: number, label, mode, minimum version (0.0.0: any).
struct TMenuRow {
  std::int16_t Number;
  std::string_view Label;
  std::int16_t Mode;
  std::uint8_t Major = 0;
  std::uint8_t Minor = 0;
  std::uint8_t Release = 0;
};

constexpr TMenuRow kVekraRowsHead[] = {
    {3, "Запросить информацию", 256},
    {4, "Запросить параметры", 256},
    {2, "Запросить состояния каналов связи", 256},
    {9, "Запросить качество связи", 256, 2, 17, 0},
    {18, "Параметры подключения: Запросить текущие", 0, 2, 13, 26},
    {19, "Параметры подключения: Записать новые", 0, 2, 13, 26},
    {31, "Параметры подключения: Очистить", 256, 2, 13, 26},
    {0, "GSM: Запросить уровень сигнала активной SIM", 256},
    {1, "GSM: Запросить баланс активной SIM", 256},
    {5, "GSM: Переключиться на другую SIM", 256},
    {6, "Автобаланс", 2},
    {7, "GSM: Позвонить по номеру", 0},
    {8, "GSM: Выполнить USSD-запрос", 0},
    {10, "Медиа: Воспроизвести звуковой файл", 0, 2, 17, 0},
    {15, "Ethernet/Wi-Fi: Запросить уровень сигнала Wi-Fi", 256, 2, 20, 56},
    {16, "Ethernet/Wi-Fi: Отключить Ethernet/Wi-Fi на 10 минут", 0, 2, 20, 97},
    {13, "ГК: Записать групповой ключ", 0, 2, 17, 0},
    {12, "ГК: Запросить статус группового ключа", 256, 2, 17, 0},
    {14, "ГК: Очистить групповой ключ", 256, 2, 17, 0},
    {20, "Зарегистрировать NFC-ключ", 256, 2, 22, 5},
};

// Between the head and the tail: 60, 61 and 63 named after the device commands 82, 81
// and 80, then 51, then 21 and 22 named after events.
constexpr TMenuRow kVekraRowsTail[] = {
    {11, "Перезагрузить", 256, 2, 16, 0},
    {201, "Запросить версию модуля", 384},
    {202, "Зарегистрировать модуль", 384},
    {203, "Прочитать конфигурацию модуля", 384},
    {204, "Записать конфигурацию модуля", 128},
    {205, "Запросить информацию о модуле", 384},
    {206, "Обновить ПО модуля", 130},
};

constexpr TMenuRow kGeneralRowsHead[] = {
    {62, "Запросить версию прибора", 256},
    {3, "Запросить информацию", 256},
    {4, "Запросить параметры", 256},
    {2, "Запросить состояния каналов связи", 256},
    {9, "Запросить качество связи", 256},
    {18, "Параметры подключения: Запросить текущие", 2},
    {19, "Параметры подключения: Записать новые", 2},
    {31, "Параметры подключения: Очистить", 2},
    {0, "GSM: Запросить уровень сигнала активной SIM", 256},
    {1, "GSM: Запросить баланс активной SIM", 256},
    {5, "GSM: Переключиться на другую SIM", 256},
    {7, "GSM: Позвонить по номеру", 0},
    {8, "GSM: Выполнить USSD-запрос", 0},
    {16, "Ethernet/Wi-Fi: Отключить Ethernet/Wi-Fi на 10 минут", 258},
    {13, "ГК: Записать групповой ключ", 2},
    {12, "ГК: Запросить статус группового ключа", 2},
    {14, "ГК: Очистить групповой ключ", 2},
    {51, "Диагностика: Запросить журнал работы", 2},
};

constexpr TMenuRow kCommunicatorRowsHead[] = {
    {102, "Запросить информацию", 256},
    {100, "Выполнить произвольную команду", 0},
    {101, "Выполнить список команд из файла", 0},
};

constexpr TMenuRow kCommunicatorRowsTail[] = {
    {113, "Параметры подключения: Запросить параметры", 0},
    {114, "Параметры подключения: Записать параметры", 0},
    {115, "Параметры подключения: Очистить параметры", 0},
    {109, "GSM: Запросить баланс активной SIM", 256},
    {116, "Телефонные номера: Запросить текущие", 256},
    {117, "Телефонные номера: Записать новые", 0},
    {118, "Телефонные номера: Очистить список", 0},
    {110, "Ключи ХО: Запросить список", 256},
    {111, "Ключи ХО: Записать", 0},
    {112, "Ключи ХО: Стереть", 0},
    {119, "Включить режим GPRS", 256},
    {120, "Выключить режим GPRS", 256},
};

TCmdVekraA MenuEntry(const TMenuRow& Row, std::string_view Label) {
  TCmdVekraA entry;
  entry.SetcmdLabel(Label);
  entry.cmdNumber = Row.Number;
  entry.cmdLength = kMenuCmdLength;
  entry.cmdModeAdd = Row.Mode;
  entry.cmdVerMajor = Row.Major;
  entry.cmdVerMinor = Row.Minor;
  entry.cmdVerRelease = Row.Release;
  return entry;
}

template <std::size_t N>
void AppendMenuRows(TCmdVekraAMenu& Menu, const TMenuRow (&Rows)[N]) {
  for (const TMenuRow& row : Rows) Menu.push_back(MenuEntry(row, row.Label));
}

void AppendNamedRow(TCmdVekraAMenu& Menu, TMenuRow Row, const std::string& Label) {
  Menu.push_back(MenuEntry(Row, Label));
}

std::string EventPairLabel(std::int32_t Second) {
  return KrnEventCodeToStr(368) + ": " + KrnEventCodeToStr(Second);
}

// Entries 21 and 22 with their mode and minimum version.
void AppendEventRows(TCmdVekraAMenu& Menu, std::int16_t Mode, std::uint8_t Major,
                     std::uint8_t Minor, std::uint8_t Release) {
  AppendNamedRow(Menu, {21, {}, Mode, Major, Minor, Release}, EventPairLabel(399));
  AppendNamedRow(Menu, {22, {}, Mode, Major, Minor, Release}, EventPairLabel(369));
}

std::mutex gCmdMenusLock;
std::shared_ptr<const TCmdVekraAMenu> gVekraCmdMenu;
std::shared_ptr<const TCmdVekraAMenu> gCommunicatorCmdMenu;
std::shared_ptr<const TCmdVekraAMenu> gGeneralCmdMenu;

std::shared_ptr<const TCmdVekraAMenu> MenuOrEmpty(
    const std::shared_ptr<const TCmdVekraAMenu>& Menu) {
  static const auto empty = std::make_shared<const TCmdVekraAMenu>();
  return Menu ? Menu : empty;
}

TLogVekraA VekraLog(std::string_view Label, std::int16_t Number) {
  TLogVekraA log;
  log.SetLogLabel(Label);
  log.LogNumber = Number;
  return log;
}

}  // namespace

bool FillVekraCmdMenu(TCmdVekraAMenu& Menu) {
  Menu.clear();
  AppendMenuRows(Menu, kVekraRowsHead);
  AppendNamedRow(Menu, {60, {}, 0, 2, 24, 83}, KrnGetCmdName(82));
  AppendNamedRow(Menu, {61, {}, 256, 2, 24, 83}, KrnGetCmdName(81));
  AppendNamedRow(Menu, {63, {}, 256, 2, 24, 83}, KrnGetCmdName(80));
  AppendNamedRow(Menu, {51, {}, 256, 2, 21, 0}, "Диагностика: Запросить журнал работы");
  AppendEventRows(Menu, 256, 2, 24, 26);
  AppendMenuRows(Menu, kVekraRowsTail);
  return true;
}

bool FillGeneralCmdMenu(TCmdVekraAMenu& Menu) {
  Menu.clear();
  AppendMenuRows(Menu, kGeneralRowsHead);
  AppendEventRows(Menu, 2, 0, 0, 0);
  AppendNamedRow(Menu, {11, {}, 256}, "Перезагрузить");
  return true;
}

bool FillCommunicatorCmdMenu(TCmdVekraAMenu& Menu) {
  Menu.clear();
  AppendMenuRows(Menu, kCommunicatorRowsHead);
  const std::string sim1 = KrnSimNumToStr(1);
  const std::string sim2 = KrnSimNumToStr(2);
  AppendNamedRow(Menu, {103, {}, 256}, "Параметры подключения: Запросить для " + sim1);
  AppendNamedRow(Menu, {104, {}, 256}, "Параметры подключения: Запросить для " + sim2);
  AppendNamedRow(Menu, {105, {}, 2}, "Параметры подключения: Записать для " + sim1);
  AppendNamedRow(Menu, {106, {}, 2}, "Параметры подключения: Записать для " + sim2);
  AppendNamedRow(Menu, {107, {}, 2}, "Параметры подключения: Очистить для " + sim1);
  AppendNamedRow(Menu, {108, {}, 2}, "Параметры подключения: Очистить для " + sim2);
  AppendMenuRows(Menu, kCommunicatorRowsTail);
  return true;
}

bool InitCmdMenus() {
  auto vekra = std::make_shared<TCmdVekraAMenu>();
  auto communicator = std::make_shared<TCmdVekraAMenu>();
  auto general = std::make_shared<TCmdVekraAMenu>();
  const bool complete = FillVekraCmdMenu(*vekra) && FillCommunicatorCmdMenu(*communicator) &&
                        FillGeneralCmdMenu(*general);
  const std::lock_guard<std::mutex> lock(gCmdMenusLock);
  gVekraCmdMenu = std::move(vekra);
  gCommunicatorCmdMenu = std::move(communicator);
  gGeneralCmdMenu = std::move(general);
  return complete;
}

void ClearCmdMenus() {
  const std::lock_guard<std::mutex> lock(gCmdMenusLock);
  gVekraCmdMenu.reset();
  gCommunicatorCmdMenu.reset();
  gGeneralCmdMenu.reset();
}

std::shared_ptr<const TCmdVekraAMenu> VekraCmdMenu() {
  const std::lock_guard<std::mutex> lock(gCmdMenusLock);
  return MenuOrEmpty(gVekraCmdMenu);
}

std::shared_ptr<const TCmdVekraAMenu> CommunicatorCmdMenu() {
  const std::lock_guard<std::mutex> lock(gCmdMenusLock);
  return MenuOrEmpty(gCommunicatorCmdMenu);
}

std::shared_ptr<const TCmdVekraAMenu> GeneralCmdMenu() {
  const std::lock_guard<std::mutex> lock(gCmdMenusLock);
  return MenuOrEmpty(gGeneralCmdMenu);
}

const std::array<TLogVekraA, 10>& VekraLogs() {
  static const std::array<TLogVekraA, 10> logs = {
      VekraLog("dbg", 0), VekraLog("sys", 1), VekraLog("net", 2), VekraLog("ethernet", 3),
      VekraLog("gsm", 4), VekraLog("oxp", 5), VekraLog("bus", 6), VekraLog("kbd", 7),
      VekraLog("pwr", 8), VekraLog("WLS", 9),
  };
  return logs;
}

std::string WorkModeName(std::int32_t Mode, std::string_view Unknown) {
  if (Mode == 0) return "Штатный";
  if (Mode == 1) return "\"ПРОВЕРКА\"";
  return std::string(Unknown);
}

bool GsmMenuCommandText(std::int32_t Number, std::string& Text, std::int32_t N,
                        std::string_view Param, bool Suppress) {
  const std::string sim = N == 2 ? "2" : "1";
  const std::string num = N != 0 ? std::to_string(N) : "1";
  const std::string n = std::to_string(N);
  const std::string param(Param);
  Text.clear();
  switch (Number) {
    case 102: Text = "210"; break;
    case 103:
    case 104: Text = "86 " + sim; break;
    case 105:
    case 106:
      if (!Param.empty()) Text = "87 " + sim + " " + param;
      break;
    case 107:
    case 108: Text = "88 " + sim; break;
    case 109: Text = "113"; break;
    case 110: Text = "57"; break;
    case 111:
      if (N >= 0 && N <= 29 && !Param.empty()) Text = "73 " + n + " " + param;
      break;
    case 112:
      Text = "79";
      if (N >= 0 && N <= 29) Text += " " + n;
      break;
    case 113:
      Text = "70";
      if (!Suppress && N >= 0) Text += " " + num;
      break;
    case 114:
      if (!Param.empty()) Text = "81 " + num + " " + param;
      break;
    case 115: Text = "71 " + num; break;
    case 116: Text = "64"; break;
    case 117:
      if (N >= 0 && N <= 5 && !Param.empty()) Text = "61 " + n + " " + param;
      break;
    case 118:
      Text = "69";
      if (N >= 0 && N <= 5) Text += " " + n;
      break;
    case 119:
      if (!Param.empty()) Text = "85 " + param;
      break;
    case 120: Text = "84"; break;
    default: break;
  }
  return !Text.empty();
}

void WriteInfoChnVekraAInLog(std::int32_t DeviceId, std::int32_t ActiveChannel,
                             std::uint32_t Channels, std::string_view Label,
                             std::string_view Serial) {
  if (!KrnLogInfoChnVekraA.load(std::memory_order_relaxed)) return;
  try {
    const std::uint32_t count = Channels >> 24;
    std::string text = "Каналов связи: " + std::to_string(count);
    const std::uint32_t listed = count < 3 ? count : 3;
    for (std::uint32_t i = 0; i < listed; ++i) {
      const auto code = static_cast<std::int32_t>((Channels >> (8 * i)) & 0x0F);
      text += i == 0 ? " (" : " ";
      text += KrnChannelToStr(code);
      text += i + 1 < listed ? ";" : ")";
    }
    text += ". Активный канал: " + KrnChannelToStr(ActiveChannel) + ".";
    AddLog_InfoChnVekraA(DeviceId, Serial,
                         "(" + std::string(Label) + ") Получили информацию - " + text);
  } catch (const std::exception& e) {
    KrnLogError("WriteInfoChnVekraAInLog", e.what());
  }
}

void AddLog_InfoChnVekraA(std::int32_t DeviceId, std::string_view Serial,
                          std::string_view Info) {
  try {
    WriteToNamedLog("CustChecker",
                    "[Запрос информации о каналах связи] Прибор П.Н. " + std::string(Serial) +
                        " (id = " + std::to_string(DeviceId) + "): " + std::string(Info),
                    true, 0);
  } catch (const std::exception& e) {
    KrnLogError("AddLog_InfoChnVekraA: ", e.what());
  }
}

}  // namespace qardoa::krn
