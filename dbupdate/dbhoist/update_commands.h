// The command line of dbhoist: the positional values, the choice of the step and its
// argument form, the RUN line, and the switches that change the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::dbup {

inline constexpr std::int32_t DBUpDefaultDbver = 1203;
// What the RUN lines show in place of the password.
inline constexpr char DBUpPasswordMask[] = "********";

// Every parameter that is not empty and does not begin with "-", in order.
std::vector<std::string> PositionalArguments(const std::vector<std::string>& Args);

// Runs the command of Positional; Args are all parameters (for the switches). Returns the
// exit status. A dbver that is not a number raises.
std::int32_t DBUpDispatch(const std::vector<std::string>& Positional,
                          const std::vector<std::string>& Args);

}  // namespace qardoa::dbup
