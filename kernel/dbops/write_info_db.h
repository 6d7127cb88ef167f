// Client SQL lists run in one transaction of the data module.
#pragma once

#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: database operations: alarms, reactions and customers
// Runs the SQL lines in one transaction of the module's own, opening those that begin with
// "select" and executing the others; stops at the first failure. Records the lines.
bool xFuncWriteInfoDB(TDM_44& DM, const std::vector<std::string>& Lines);
std::vector<std::vector<std::string>> TakeWriteInfoDBCalls();

}  // namespace qardoa::krn
