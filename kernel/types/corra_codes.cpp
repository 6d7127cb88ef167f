#include "kernel/types/corra_codes.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr TCodeText kCorraCodeList[] = {
#define QARDOA_CORRA_CODE_ENTRY(Name, Code) {Code, #Name},
    QARDOA_CORRA_CODES(QARDOA_CORRA_CODE_ENTRY)
#undef QARDOA_CORRA_CODE_ENTRY
};

// Binary search needs strictly ascending codes.
consteval bool StrictlyAscending() {
  for (std::size_t i = 1; i < std::size(kCorraCodeList); ++i)
    if (kCorraCodeList[i - 1].Code >= kCorraCodeList[i].Code) return false;
  return true;
}
static_assert(StrictlyAscending());

std::string UnlistedCodeText(std::int32_t Code) {
  constexpr std::string_view kPrefix = "Неизвестный запрос ($";
  constexpr char kHex[] = "0123456789ABCDEF";
  char hex[10];
  auto value = static_cast<std::uint32_t>(Code);
  for (int i = 9; i >= 0; --i, value >>= 4) hex[i] = kHex[value & 0xF];
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, Code).ptr;
  std::string text;
  text.reserve(kPrefix.size() + sizeof hex + 1 + static_cast<std::size_t>(end - digits) + 1);
  text.append(kPrefix).append(hex, sizeof hex).append(1, ',');
  text.append(digits, static_cast<std::size_t>(end - digits)).append(1, ')');
  return text;
}

}  // namespace

std::string_view CorraCodeText(std::int32_t Code) noexcept {
  const auto code = static_cast<std::uint32_t>(Code);
  const auto* found = std::lower_bound(
      std::begin(kCorraCodeList), std::end(kCorraCodeList), code,
      [](const TCodeText& Entry, std::uint32_t Value) { return Entry.Code < Value; });
  if (found == std::end(kCorraCodeList) || found->Code != code) return {};
  return found->Text;
}

std::size_t CorraCodeCount() noexcept { return std::size(kCorraCodeList); }

std::string CorraCodeName(std::int32_t Code) noexcept {
  std::string result;
  try {
    if (const std::string_view name = CorraCodeText(Code); !name.empty()) return result.assign(name);
    result = UnlistedCodeText(Code);
  } catch (const std::exception& E) {
    KrnLogError("CrrCode2Str", E.what());
  }
  return result;
}

}  // namespace qardoa::krn
