#include "kernel/types/device_report_texts.h"

#include <array>
#include <initializer_list>

#include "kernel/types/code_predicates.h"
#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr TCodeText kVekraLinkStateList[] = {
    {0, "Не работает"},
    {1, "Работает. Сервер недоступен"},
    {2, "Работает. Сервер доступен"},
    {3, "Активный"},
    {4, "Ошибка"},
    {5, "Резервная. Выполнялась инициализация"},
    {6, "Резервная. Холодный резерв"},
    {7, "Резервная"},
    {8, "Резервная. Была исправна"},
    {9, "Текущая. Инициализируется..."},
    {10, "Текущая. Холодный резерв"},
    {11, "Текущая. Сервер недоступен"},
    {12, "Текущая. Сервер доступен"},
    {13, "Активная"},
};
constexpr TDenseCodeTable<0, 14> kVekraLinkStates{kVekraLinkStateList};

constexpr TCodeText kSimStatusList[] = {
    {0, "Активна"},
    {1, "Пассивна"},
    {2, "Нет в конфигурации"},
    {3, "Есть в конфигурации, но переключиться на нее не удалось"},
};
constexpr TDenseCodeTable<0, 4> kSimStatuses{kSimStatusList};

constexpr TCodeText kModuleTypeList[] = {
    {128, "Плата УВИ"},
    {129, "NFC-считыватель на УВИ"},
    {130, "NFC-считыватель на осн.плате"},
    {131, "Модуль GSM-модема"},
    {132, "Модуль Wi-Fi Кардо-А-ВС-03"},
    {133, "Модуль Кардо-А-ЮНКС-01.1"},
    {134, "Модуль Кардо-А-ЮНКС-02.1"},
    {135, "Узел ETHERNET на осн.плате"},
    {153, "Contact ID"},
};
constexpr TDenseCodeTable<128, 64> kModuleTypes{kModuleTypeList};

struct TBitText {
  std::uint16_t Bit;
  std::string_view Text;
};

constexpr TBitText kPowerUnitFaults[] = {
    {0x01, "Отсутствие связи по шине расширения"},
    {0x02, "Превышение номинального выходного тока"},
    {0x04, "Неисправность узлов РИП"},
    {0x08, "Отсутствие напряжения (220В)"},
    {kPowerUnitCaseOpenBit, "Вскрытие корпуса"},
};

// In this order, not in bit order.
constexpr TBitText kPowerUnitEvents[] = {
    {0x01, "Состояние основного питания"},
    {0x10, "Переход на основное/резервное питание"},
    {0x02, "Состояние выходного питания"},
    {0x04, "Состояние АКБ"},
    {0x08, "Состояние корпуса"},
    {0x20, "Диагностика РИП"},
};

template <std::size_t N>
std::string PowerUnitBitsText(const TBitText (&Table)[N], std::uint16_t Bits,
                              std::string_view None) {
  std::string text;
  for (const TBitText& entry : Table) {
    if ((Bits & entry.Bit) == 0) continue;
    if (!text.empty()) text += "; ";
    text += entry.Text;
  }
  if (text.empty()) return std::string(None);
  return text + ".";
}

std::string LoopMismatchText(std::string_view Reported, std::string_view Configured) {
  return "Не совпадает тип шлейфа: в приборе " + std::string(Reported) + ", в системе " +
         std::string(Configured);
}

void AppendChars(std::string_view Text, std::initializer_list<std::size_t> Positions,
                 std::string& Out) {
  for (const std::size_t p : Positions) {
    if (p < Text.size()) Out += Text[p];
  }
}

}  // namespace

std::string KrnVekraCmdErrorToStr(std::int32_t Code) {
  switch (Code) {
    case -55: return "Авария направления";
    case -7: return "Не поддерживается";
    case -6: return "Неверное значение";
    case -5: return "Неверный индекс";
    case -4: return "Синтаксическая ошибка в команде";
    case -3: return "Неправильное значение параметра";
    case -2: return "Неизвестная команда";
    case -1: return "Аппаратный сбой";
    default: return TextWithNumber("Ошибка ", Code);
  }
}

std::string KrnVekraLinkStateToStr(std::int32_t State) {
  return std::string(kVekraLinkStates.Find(static_cast<std::uint32_t>(State)));
}

std::string KrnCallResultToStr(std::int32_t Code) {
  switch (Code) {
    case 0: return "Успешно";
    case 3: return "Отсутствует канал для выполнения команды";
    case 7: return "Занято";
    case 0x1000001B: return "Ошибка GSM-сети";
    case -1: return "Нет ответа абонента";
    default: return TextWithNumber("Неизвестный код (", Code, ")");
  }
}

std::string KrnSimStatusToStr(std::int32_t State) {
  const std::string_view text = kSimStatuses.Find(static_cast<std::uint32_t>(State));
  if (text.empty()) return TextWithNumber("Неизвестный статус (", State, ")");
  return std::string(text);
}

std::string KrnChannelStateToStr(std::int32_t State) {
  switch (State) {
    case 1: return "Авария связи с прибором";
    case 2: return "Авария канала связи";
    case 8: return "Исправный канал";
    case 16: return "Текущий канал";
    default: return "<неизвестно>";
  }
}

namespace device_report_texts {
std::string KrnModuleTypeToStr(std::int32_t Type) {
  const std::string_view text = kModuleTypes.Find(static_cast<std::uint32_t>(Type));
  if (!text.empty()) return std::string(text);
  if (Type == 0 || (Type >= 128 && Type <= 191)) return TextWithNumber("Модуль #", Type);
  return {};
}
}  // namespace device_report_texts

std::string KrnPowerUnitFaultsText(std::uint16_t Faults) {
  return PowerUnitBitsText(kPowerUnitFaults, Faults, "<Не задано>");
}

std::string KrnPowerUnitEventsText(std::uint16_t Events) {
  return PowerUnitBitsText(kPowerUnitEvents, Events, "<Не задан>");
}

bool KrnLoopTypeFits(std::int32_t Reported, std::int32_t Configured) noexcept {
  switch (Reported) {
    case 2: return Configured == 2 || Configured == 9 || Configured == 14 || Configured == 24;
    case 4: return Configured == 4 || Configured == 8;
    case 14: return Configured == 2 || Configured == 14;
    case 19: return Configured == 18 || Configured == 19;
    case 1:
    case 11:
    case 15: return false;
    default: return Reported >= 3 && Reported <= 25 && Configured == Reported;
  }
}

std::string KrnLoopTypeMatchText(std::int32_t Reported, std::int32_t Configured,
                                 std::int32_t Mode) {
  switch (Mode) {
    case 0:
      if (KrnLoopTypeFits(Reported, Configured))
        return "Тип шлейфа в приборе - " + KrnLoopSubtypeToStr(Reported);
      return LoopMismatchText(KrnLoopSubtypeToStr(Reported), KrnLoopSubtypeToStr(Configured));
    case 1:
      return LoopMismatchText(KrnLoopSubtypeToStr(Reported), KrnLoopSubtypeToStr(Configured));
    case 2:
      return LoopMismatchText(std::to_string(Reported), KrnLoopSubtypeToStr(Configured));
    default:
      return {};
  }
}

bool KrnSplitContactIdText(std::string_view Text, std::string& Account, std::string& MsgType,
                           std::string& Qualifier, std::string& EventCode, std::string& Group,
                           std::string& Zone) {
  Account.clear();
  MsgType.clear();
  Qualifier.clear();
  EventCode.clear();
  Group.clear();
  Zone.clear();
  AppendChars(Text, {0, 1, 3, 4}, Account);
  AppendChars(Text, {6, 7}, MsgType);
  AppendChars(Text, {9}, Qualifier);
  AppendChars(Text, {10, 12, 13}, EventCode);
  AppendChars(Text, {15, 16}, Group);
  AppendChars(Text, {18, 19, 21}, Zone);
  return true;
}

}  // namespace qardoa::krn
