#include "kernel/types/device_params.h"

#include <string_view>

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr TCodeText kObjRomTexts[] = {
    {250, "Баланс SIM1"},
    {251, "Лимит баланса SIM1"},
    {252, "Контролировать лимит баланса SIM1"},
    {300, "Баланс SIM2"},
    {301, "Лимит баланса SIM2"},
    {302, "Контролировать лимит баланса SIM2"},
    {350, "Трелкс баланс SIM1"},
    {351, "Трелкс лимит баланса SIM1"},
    {352, "Трелкс контролировать лимит баланса SIM1"},
    {400, "Трелкс баланс SIM2"},
    {401, "Трелкс лимит баланса SIM2"},
    {402, "Трелкс контролировать лимит баланса SIM2"},
    {450, "Заряд батареи"},
    {451, "Предел низкого заряда батареи"},
    {452, "Предел нормального заряда батареи"},
};

std::string_view ObjRomText(std::int32_t Code) {
  for (const TCodeText& entry : kObjRomTexts) {
    if (static_cast<std::int32_t>(entry.Code) == Code) return entry.Text;
  }
  return {};
}

// The SIM codes come in blocks of three: balance, limit, limit check.
bool InSimBlock(std::int32_t Code, std::int32_t Base) { return Code >= Base && Code <= Base + 2; }

bool IsSimCodeAt(std::int32_t Code, std::int32_t Offset) {
  for (const std::int32_t base : {250, 300, 350, 400}) {
    if (Code == base + Offset) return true;
  }
  return false;
}

}  // namespace

std::string THelperTypeObjROM::toString(std::int32_t Code, bool WithCode) {
  const std::string_view text = ObjRomText(Code);
  if (!WithCode) return std::string(text);
  return TextWithNumber("<", Code, ">").append(text);
}

bool THelperTypeObjROM::isBalance(std::int32_t Code) noexcept { return IsSimCodeAt(Code, 0); }
bool THelperTypeObjROM::isLimitBalance(std::int32_t Code) noexcept { return IsSimCodeAt(Code, 1); }
bool THelperTypeObjROM::isUseLimitBalance(std::int32_t Code) noexcept {
  return IsSimCodeAt(Code, 2);
}
bool THelperTypeObjROM::isBattery(std::int32_t Code) noexcept { return Code == 450; }
bool THelperTypeObjROM::isLoLimitBattery(std::int32_t Code) noexcept { return Code == 451; }
bool THelperTypeObjROM::isHiLimitBattery(std::int32_t Code) noexcept { return Code == 452; }

std::int32_t THelperTypeObjROM::GetNumSim(std::int32_t Code) noexcept {
  if (InSimBlock(Code, 250) || InSimBlock(Code, 350)) return 0;
  if (InSimBlock(Code, 300) || InSimBlock(Code, 400)) return 1;
  return -1;
}

TTypeOPByObjROMBalance THelperTypeObjROM::GetTypeOP(std::int32_t Code) noexcept {
  if (InSimBlock(Code, 250) || InSimBlock(Code, 300)) return tpbOP;
  if (InSimBlock(Code, 350) || InSimBlock(Code, 400)) return tpbTrelx;
  return tpbUnknown;
}

TTypeByObjROM THelperTypeObjROM::GetType(std::int32_t Code) noexcept {
  if (GetNumSim(Code) >= 0) return torSim;
  if (Code >= 450 && Code <= 452) return torBatt;
  return torUnknown;
}

TTypeObjROM THelperTypeObjROM::getObjRomByInt(std::int32_t Value) noexcept {
  return ObjRomText(Value).empty() ? TTypeObjROM{0} : static_cast<TTypeObjROM>(Value);
}

}  // namespace qardoa::krn
