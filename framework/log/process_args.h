// The arguments the process was started with, program path excluded, as the operating
// system keeps them (so modules can read their switches while they start).
#pragma once

#include <string>
#include <vector>

namespace qardoa {

std::vector<std::string> ProcessArguments();

}  // namespace qardoa
