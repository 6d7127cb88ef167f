#include "kernel/globals/code_functions.h"

#include <array>
#include <atomic>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::array<std::string_view, 3> kCatRightWardexTexts{"Действия для тревог", "Шрифт",
                                                              "Указать вручную"};

struct TFlagMaskBit {
  std::int32_t Code;
  std::int32_t Bit;
};

constexpr std::array<TFlagMaskBit, 12> kHistoryFilterBits{{
    {287, 0}, {292, 1}, {482, 2}, {485, 3}, {486, 4}, {520, 5},
    {590, 6}, {591, 7}, {289, 8}, {582, 9}, {99, 10}, {358, 11},
}};

// -1: no special PIN configured (PINs are never negative).
std::atomic<std::int64_t> gKrnSpecialPin{-1};

}  // namespace

std::uint8_t THelperCatRightWardex::getByInt(std::int32_t N) {
  return N >= 1 && N <= 3 ? static_cast<std::uint8_t>(N) : kUnknown;
}

std::uint8_t THelperCatRightWardex::GetByName(std::string_view Text) {
  for (std::size_t i = 0; i < kCatRightWardexTexts.size(); ++i)
    if (kCatRightWardexTexts[i] == Text) return static_cast<std::uint8_t>(i + 1);
  return kUnknown;
}

std::string THelperCatRightWardex::toString(std::int32_t Code) {
  if (Code < 1 || Code > 3) return {};
  return std::string(kCatRightWardexTexts[static_cast<std::size_t>(Code - 1)]);
}

bool IsCodeInFlagMask(std::int32_t Code, std::int32_t Flags) {
  if (Flags == 0) return false;
  for (const TFlagMaskBit& entry : kHistoryFilterBits)
    if (entry.Code == Code) return ((static_cast<std::uint32_t>(Flags) >> entry.Bit) & 1u) != 0;
  return false;
}

std::int32_t ModuleFlagsForType(std::int32_t DeviceType, bool Flag) {
  if ((DeviceType == 709 || DeviceType == 710) && !Flag) return 1;
  if (DeviceType == 718) return 31;
  if (DeviceType == 700 || DeviceType == 706) return 15;
  return 3;
}

void SetKrnSpecialPin(std::optional<std::int64_t> Pin) {
  if (Pin && *Pin < 0) {
    KrnLogError("SetKrnSpecialPin", "a negative special PIN is ignored");
    Pin.reset();
  }
  gKrnSpecialPin.store(Pin.value_or(-1), std::memory_order_relaxed);
}

bool IsSpecialPin(std::int64_t Pin) {
  const std::int64_t special = gKrnSpecialPin.load(std::memory_order_relaxed);
  return special >= 0 && Pin == special;
}

}  // namespace qardoa::krn
