#include "kernel/globals/action_texts.h"

#include <array>
#include <string_view>

#include "kernel/types/code_table.h"

namespace qardoa::krn {
namespace {

constexpr std::array<std::string_view, 8> kModemStateNames = {
    "Определение терминала",   "Определение SIM",         "Ввод PIN-кода",
    "Инициализация",           "Регистрация в сети GSM",  "Регистрация в сети GPRS",
    "Запуск протокола PPP",    "Ограничение трафика",
};
constexpr std::int32_t kFirstNamedModemState = 5;

}  // namespace

std::string ModemStateName(std::int32_t State) {
  if (State < kFirstNamedModemState) return "Начало работы";
  const auto index = static_cast<std::size_t>(State - kFirstNamedModemState);
  if (index < kModemStateNames.size()) return std::string(kModemStateNames[index]);
  return TextWithNumber("Состояние ", State);
}

}  // namespace qardoa::krn
