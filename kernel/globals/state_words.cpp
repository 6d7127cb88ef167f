#include "kernel/globals/state_words.h"

#include <exception>
#include <string_view>

#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

struct TStateBitText {
  std::uint32_t Bit;
  std::string_view Long;
  std::string_view Short;
};

// In this order. Bits 0x1, 0x2, 0x4, 0x8, 0x80 and 0x20000000 have no text.
constexpr TStateBitText kStateBits[] = {
    {0x1000000, "Снят с охраны", "Снят"},
    {0x2000000, "Взят под охрану", "Взят"},
    {0x4000000, "Тревога", "Тревога"},
    {0x10000, "Нажата ТК", "ТК!"},
    {0x8000000, "Двигатель заблокирован", "Двиг. забл."},
    {0x10000000, "Электронный ключ считан успешно", "Ключ считан"},
    // The long text begins with a Latin capital C, as stored.
    {0x80000000, "Cработал датчик (любой)", "Сраб. датчик"},
    {0x20000, "Зафиксировано включение зажигания в состоянии \"взят под охрану\"",
     "Двиг. вкл."},
    {0x40000, "Зажигание включено", "Вкл. заж."},
    {0x80000, "Зафиксировано открытие двери", "Откр. дверь"},
    {0x100000, "Зафиксировано закрытие двери", "Закр. дверь"},
    {0x800, "Отсутствие напряжения основного питания", "Нет осн. пит."},
    {0x1000, "Низкое (< 10.5 В) напряжение основного питания", "<10.5В"},
    {0x2000, "Контроль координат GPS при взятии под охрану", "Контроль коорд."},
    {0x4000, "Сработка датчика (дополнительного)", "Сраб. датчик доп."},
    {0x8000, "Запрос блокировки двигателя", "Запр. блок."},
    {0x10, "Мониторинг включен", "Вкл. монит."},
    {0x20, "Буксировка", "Буксир."},
    {0x40, "Подбор кода", "Подбор кода"},
    {0x40000000, "Запрос координат GPS", "Запр. коорд."},
    {0x400000, "Включен звуковой сигнал", "Звук. сигн."},
    {0x800000, "Запрос постановки под охрану", "ЗВ"},
    {0x100, "Запрос смены ключа 1", "ЗС ключ 1"},
    {0x200, "Запрос смены ключа 2", "ЗС ключ 2"},
    {0x400, "Запрос смены ключа 3", "ЗС ключ 3"},
    {0x200000, "Запрос на определение местоположения при взятии под охрану", "Слеж."},
};

struct TFlagText {
  std::uint32_t Bit;
  std::string_view Text;
};

constexpr TFlagText kPowerFlags[] = {
    {0x01, "Взлом!; "},   {0x02, "<11В; "},     {0x04, "Нет.осн.пит; "},
    {0x10, "Разряд рез.акк.; "}, {0x20, "Нет.акк.; "}, {0x40, "Заряд акк.; "},
};

struct TCarInput {
  std::uint32_t Bit;
  std::string_view Active;
  std::string_view Label;
};

constexpr TCarInput kCarInputs[] = {
    {0x01, "Вкл. заж.; ", "Зажигание("}, {0x02, "Откр. дверь; ", "ДВЕРЬ("},
    {0x04, "ЗВ; ", "КЛЮЧ("},             {0x08, "ТК!; ", "ТК("},
    {0x10, "Сраб. датчик; ", "Датчик("}, {0x20, "Сраб. сигн.; ", "Сигнализация("},
};

struct TCarOutput {
  std::uint32_t Bit;
  std::string_view ShortHead;
  std::string_view ShortTail;
  std::string_view FullHead;
  std::string_view FullTail;
};

constexpr TCarOutput kCarOutputs[] = {
    {0x01, "Доп1 ", ";", "Доп1(", "); "},
    {0x02, "Блокировка ", ";", "Блокировка (", "); "},
    {0x04, "Доп2 ", ";", "Доп2 (", "); "},
    {0x08, "Дверь ", ";", "Дверь (", "); "},
    {0x10, "Сирена ", "", "Сирена (", ")"},
};

constexpr std::string_view kLoopStateNames[] = {"КЗ на землю", "Норма", "Обрыв",
                                                "КЗ на питание", "Тревога"};

std::uint32_t WordBits(std::uint64_t Word, std::int32_t From, std::int32_t Count) noexcept {
  if (From < 0 || From + Count > 64) return 0;
  return static_cast<std::uint32_t>((Word >> From) & ((std::uint64_t{1} << Count) - 1));
}

}  // namespace

std::string StateWordToText(std::uint32_t Word, bool Short) {
  try {
    std::string text;
    for (const TStateBitText& entry : kStateBits) {
      if ((Word & entry.Bit) == 0) continue;
      text.append(Short ? entry.Short : entry.Long).append(", ");
    }
    if (text.size() > 1 && text.ends_with(", ")) text.erase(text.size() - 2, 1);
    return std::string(TrimBlanks(text));
  } catch (const std::exception&) {
    return "Ошибка разбора слова состояния";
  }
}

std::string PowerFlagsToText(std::uint32_t Flags) {
  std::string text;
  for (const TFlagText& entry : kPowerFlags) {
    if (Flags & entry.Bit) text += entry.Text;
  }
  return text;
}

bool IsStateWordMarked(std::uint32_t Word) noexcept {
  if ((Word & 0x400) == 0) return false;
  const std::uint32_t third = (Word >> 16) & 0xFF;
  const std::uint32_t low = Word & 0xFF;
  const bool thirdFits = (third >= 1 && third <= 6) || third == 16 || third == 32;
  const bool lowFits = low == 8 || low == 10 || low == 11 || low == 12;
  return thirdFits && lowFits;
}

std::string CarStateToTexts(std::int64_t State, std::int32_t Inputs, std::int32_t Outputs,
                            std::string& Summary, std::string& ActiveInputs,
                            std::string& OutputsShort, std::string& InputsFull,
                            std::string& OutputsFull) {
  Summary.clear();
  ActiveInputs.clear();
  OutputsShort.clear();
  InputsFull.clear();
  OutputsFull.clear();
  std::string stateText;
  bool engineBlocked = false;
  bool siren = false;
  if (State != -1 && State > 255) {
    const std::int64_t lo = State & 0xFF;
    const std::int64_t hi = State >> 8;
    if (lo != 255) {
      stateText = (lo & 0x04) ? "Тревога" : (lo & 0x02) ? "Взят" : "Снят";
      if (lo & 0x10) {
        Summary += " Нет осн. пит.";
      } else if (lo & 0x20) {
        Summary += " Низкое пит.";
      }
      if (lo & 0x08) engineBlocked = true;
      if (lo & 0x80) Summary += " Сраб. датчик аксел-ра";
    }
    if (hi != -1 && hi != 255) {
      if (hi == 25) Summary += " Буксир.;";
      if (hi == 32) Summary += " Подбор;";
    }
  }
  if (Inputs != -1) {
    const auto inputs = static_cast<std::uint32_t>(Inputs);
    for (const TCarInput& input : kCarInputs) {
      const bool set = (inputs & input.Bit) != 0;
      if (set) ActiveInputs += input.Active;
      InputsFull.append(input.Label).append(set ? "СРАБ" : "норм").append("); ");
    }
  }
  if (Outputs != -1) {
    const auto outputs = static_cast<std::uint32_t>(Outputs);
    for (const TCarOutput& output : kCarOutputs) {
      const std::string_view state = (outputs & output.Bit) ? "ВКЛ" : "выкл";
      OutputsShort.append(output.ShortHead).append(state).append(output.ShortTail);
      OutputsFull.append(output.FullHead).append(state).append(output.FullTail);
    }
    if (outputs & 0x02) engineBlocked = true;
    if (outputs & 0x10) siren = true;
  }
  if (engineBlocked) stateText += " Двиг. забл.; ";
  if (siren) stateText += " Сирена; ";
  Summary = stateText + Summary;
  return {};
}

std::uint32_t ExtractBits(std::span<const std::uint8_t> Data, std::int32_t StartBit,
                          std::int32_t Count) noexcept {
  std::uint32_t value = 0;
  for (std::int32_t i = 0; i < Count && i < 32; ++i) {
    const std::int64_t bit = static_cast<std::int64_t>(StartBit) + i;
    if (bit < 0 || static_cast<std::uint64_t>(bit / 8) >= Data.size()) continue;
    if ((Data[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1u) value |= 1u << i;
  }
  return value;
}

std::uint32_t TrackerLoopState(std::int32_t MessageKind, std::int32_t LoopNum,
                               std::uint64_t Word) noexcept {
  if (LoopNum < 1 || LoopNum > 8) return 0;
  switch (MessageKind) {
    case 2:
    case 12:
      return WordBits(Word, 4 * LoopNum - 4, 3);
    case 6:
      return WordBits(Word, (8 - LoopNum) * 8, 3);
    case 18:
      return WordBits(Word, (8 - LoopNum) * 8, 3) | (WordBits(Word, 68 - 8 * LoopNum, 2) << 3);
    default:
      return 0;
  }
}

std::uint32_t TrackerLoopAlarmBit(std::int32_t MessageKind, std::int32_t LoopNum,
                                  std::uint64_t Word) noexcept {
  if (LoopNum < 1 || LoopNum > 8) return 0;
  switch (MessageKind) {
    case 2:
    case 12:
      return WordBits(Word, 4 * LoopNum - 1, 1);
    case 6:
    case 18:
      return WordBits(Word, 67 - 8 * LoopNum, 1);
    default:
      return 0;
  }
}

std::string LoopStateName(std::uint32_t State) {
  const std::uint32_t low = State & 7;
  if (low < std::size(kLoopStateNames)) return std::string(kLoopStateNames[low]);
  return "Неизв.";
}

std::string ZoneStateName(std::string_view Text) {
  if (Text == "1") return "Взят";
  if (Text == "2") return "Снят";
  if (Text == "3") return "Тревога";
  return "Неизв.";
}

}  // namespace qardoa::krn
