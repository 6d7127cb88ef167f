#include "kernel/types/code_predicates.h"

#include <array>
#include <limits>
#include <string_view>

#include "kernel/types/app_codes.h"
#include "kernel/types/code_table.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kActiveBit = 0x01;
constexpr std::int32_t kFlag1Bit = 0x02;
constexpr std::int32_t kFlag3Bit = 0x08;
constexpr std::int16_t kBranchDisabledBit = 0x10;
constexpr std::int32_t kTestModeBit = 0x20;

// Index = subtype; 13 has no name.
constexpr std::array<std::string_view, 26> kLoopSubtypeNames = {
    "",
    "ОПС",
    "ОС",
    "ПС",
    "ТС",
    "Патруль",
    "Взлом",
    "Нет",
    "КТС/ОПС",
    "ОПС/КТС",
    "Псевдо-ручной",
    "Реле",
    "Д.ввод",
    "",
    "Дверь",
    "Открытый коллектор",
    "Датчик температуры",
    "Датчик влажности",
    "ОС+КЛ",
    "ОСД+КЛ",
    "ДТ+ДВ",
    "КТЛ",
    "Технологический",
    "Технологический ВС-03",
    "Круглосуточный",
    "Управляющий",
};

// Index = action + 1.
constexpr std::array<std::string_view, 12> kArmedOutsideRegimeActions = {
    "-",
    "Сбросить флаг \"взят вне режимного времени\" в maskCust. Записать в Историю "
    "\"начало режимного времени\"",
    "Установить флаг \"взят вне режимного времени\" в maskCust. Записать в Историю "
    "\"конец режимного времени\"",
    "Сбросить флаг \"взят вне режимного времени\" в maskCust. Не записывать в Историю",
    "Установить флаг \"взят вне режимного времени\" в maskCust. Не записывать в Историю",
    "Пересчитать время сброса флаг \"взят вне режимного времени\" в maskCust",
    "Пересчитать время установки флага \"взят вне режимного времени\" в maskCust",
    "Пересчитать время установки или сброса флага \"взят вне режимного времени\" в maskCust",
    "Удален временной интервал во временной зоне.",
    "Снятие с охраны шлейфа (зоны). Сбросить флаг \"взят вне режимного времени\" в maskCust. "
    "Не записывать в Историю",
    "Режимное время \"ВСЕГДА\" или \"НИКОГДА\". Сбросить флаг \"взят вне режимного времени\" в "
    "maskCust. Не записывать в Историю",
    "Удален временной интервал. Сбросить флаг \"взят вне режимного времени\" в maskCust. Не "
    "записывать в Историю",
};

}  // namespace

bool KrnObjIsActive(std::int32_t Flags) noexcept { return (Flags & kActiveBit) != 0; }

bool KrnObjIsFlag1(std::int32_t Flags) noexcept { return (Flags & kFlag1Bit) != 0; }

bool KrnObjIsActiveFlag3(std::int32_t Flags) noexcept {
  return (Flags & (kActiveBit | kFlag3Bit)) == (kActiveBit | kFlag3Bit);
}

bool KrnObjIsActiveNoFlag3(std::int32_t Flags, bool IgnoreBit3) noexcept {
  if (IgnoreBit3) return KrnObjIsActive(Flags);
  return (Flags & (kActiveBit | kFlag3Bit)) == kActiveBit;
}

void KrnSetObjBranchDisabled(std::int16_t& Flags, bool Disabled) noexcept {
  Flags = static_cast<std::int16_t>(Disabled ? (Flags | kBranchDisabledBit)
                                             : (Flags & ~kBranchDisabledBit));
}

bool KrnObjIsTestMode(std::int32_t Flags) noexcept { return (Flags & kTestModeBit) != 0; }

std::uint32_t KrnPotNumToMask(std::uint32_t PotNum) noexcept {
  if (PotNum < 1 || PotNum > 31) return 0;
  return std::uint32_t{1} << (PotNum - 1);
}

bool KrnIsEmergencyKeyType(std::int32_t KeyType, bool EmergencyFlag) noexcept {
  return EmergencyFlag || KeyType == 2 || KeyType == 4 || KeyType == 6;
}

std::string KrnLoopSubtypeToStr(std::int32_t Subtype) {
  if (Subtype >= 0 && static_cast<std::size_t>(Subtype) < kLoopSubtypeNames.size() &&
      !kLoopSubtypeNames[static_cast<std::size_t>(Subtype)].empty()) {
    return std::string(kLoopSubtypeNames[static_cast<std::size_t>(Subtype)]);
  }
  return TextWithNumber("Неизвестный тип ", Subtype);
}

bool KrnIsRoundTheClockLoop(std::int32_t ObjType, std::int32_t Subtype, bool WithoutFire,
                            bool WithNine) noexcept {
  if (ObjType != kLoopObjType) return false;
  switch (Subtype) {
    case 4:
    case 8: return true;
    case 3:
    case 21: return !WithoutFire;
    case 9: return WithNine;
    default: return false;
  }
}

bool KrnIsModel200To251(std::int32_t Model) noexcept { return Model >= 200 && Model <= 251; }

bool KrnIsStringOwnerObjType(std::int32_t ObjType) noexcept {
  return ObjType == 178 || ObjType == 280;
}

std::int32_t KrnObjTypeToStringKind(std::int32_t ObjType) noexcept {
  return ObjType == 280 ? 4 : 1;
}

std::int32_t KrnCalcCustMask(std::int32_t Flags, std::uint8_t FlagByte) noexcept {
  return (Flags & 0x1000) | ((FlagByte & 0x01) != 0 ? 0x4000 : 0);
}

std::string TArmedWithOutRezTimeTypeWorkHelper::ToString(std::int32_t Action) {
  if (Action >= -1 && Action <= 10) {
    return std::string(kArmedOutsideRegimeActions[static_cast<std::size_t>(Action + 1)]);
  }
  return TextWithNumber("Неизвестное действие (", Action, ")");
}

bool TArmedWithOutRezTimeTypeEventHelper::isEventForCheck(std::int32_t Kind) noexcept {
  return Kind >= 0 && Kind <= 2;
}

std::string KrnSimNumToStr(std::int32_t SimNum) {
  if (SimNum < 1 || SimNum > 8) return {};
  return TextWithNumber("SIM ", SimNum);
}

std::string KrnChannelToStr(std::int32_t Channel) {
  switch (Channel) {
    case 0: return "Неизвестен";
    case 1: return "Ethernet";
    case 2: return "SIM1";
    case 3: return "SIM2";
    default: return {};
  }
}

std::string THelperProxyType::GetSocksVersion(TProxyType Type) {
  switch (Type) {
    case tptSOCKS4: return "4";
    case tptSOCKS4A: return "4A";
    case tptSOCKS5: return "5";
    default: return {};
  }
}

std::string KrnAppCodeToStr(std::int32_t AppCode, bool NoDefault, bool UserFacing) {
  const std::string_view fallback = NoDefault ? std::string_view() : "Неизвестное приложение";
  if (AppCode < 0 || AppCode > std::numeric_limits<TAppCode>::max()) return std::string(fallback);
  const auto code = static_cast<TAppCode>(AppCode);
  return UserFacing ? TAppCodeHelper::toUserend(code, fallback)
                    : TAppCodeHelper::toString(code, fallback);
}

}  // namespace qardoa::krn
