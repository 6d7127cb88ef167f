// Texts of device and modem states that several kernel subsystems show and log.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The state of a GSM modem: "Начало работы" up to 4, a name for 5 to 12, else
// "Состояние <n>".
std::string ModemStateName(std::int32_t State);

}  // namespace qardoa::krn
