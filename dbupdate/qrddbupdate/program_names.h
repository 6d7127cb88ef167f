// Display names of the system's programs by program number (the framework's application
// codes), as the action templates and journals show them.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::dbup {

// "Неизвестное приложение <number>" for a number without a name.
std::string ProgramIdToName(std::int32_t Number);

}  // namespace qardoa::dbup
