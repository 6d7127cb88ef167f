// Two texts of the information timer: the kernel threads that stopped showing life, and
// the base-station servers with their event reception. Both only read shared state.
#pragma once

#include <string>

namespace qardoa::krn {

// One entry per thread not alive ("\r\n" where due, seven blanks, the name and
// " (Pos=N)" when its position is not 0); empty when all are alive.
std::string CheckThreadExecs();
// "<SBSs>" with one "<SBS>" per base-station server; "<SBSs></SBSs>" after an error.
std::string GetActiveSBS();

}  // namespace qardoa::krn
