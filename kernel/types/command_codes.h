// Device command codes: the actions the kernel asks of a device or a customer card. Names
// exist for 173 codes of 0..283; each command is recorded under one event code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The command's name, or an empty view for a code without one.
std::string_view CmdCodeText(std::int32_t Code) noexcept;

// The command's name; "Неизвестная команда(<code>)" for a code without one.
std::string KrnCmdCodeToStr(std::int32_t Code);

// The same answer; the name the command builders and menus ask for.
std::string KrnGetCmdName(std::int32_t Code);

// The event that records the command. Text is cleared, then set to the command's name for
// the commands whose event needs it (arming by mask or group, with delay…) and for every
// command recorded as 519 "Неизвестная команда".
std::int32_t KrnCmdCodeToEventCode(std::int32_t Code, std::string& Text);

}  // namespace qardoa::krn
