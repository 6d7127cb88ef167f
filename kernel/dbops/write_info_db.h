// A list of SQL statements run in order on the data module's query.
#pragma once

#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// Runs the lines in order, opening those that begin with "select" and executing the
// others, up to the first that fails; with startTrans in a transaction of its own,
// committed also after a failure. True when every line ran.
bool xFuncWriteInfoDB(TDM_44& DM, const std::vector<std::string>& sqlList, bool startTrans = true);

}  // namespace qardoa::krn
