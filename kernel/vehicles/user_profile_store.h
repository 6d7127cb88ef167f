// The programs' settings of an operator, stored in the database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: vehicles, maps and miscellaneous database operations
// Stores a program's settings of an operator; records the text and answers true.
bool updateUserProfileProperties(TDM_44& DM, std::int32_t ProgramCode, std::int32_t OperatorId,
                                 const std::string& Text);
std::vector<std::string> TakeProfileStores();

}  // namespace qardoa::krn
