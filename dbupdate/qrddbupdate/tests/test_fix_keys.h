// The update tests' own fixes: TEST_WRITES (adds a row to T_FIX_TARGET, version 90000001),
// TEST_INIT_FAILS (its initContainerHw fails, version 90000002) and TEST_WALKS (walks
// RowsToWalk rows with progress, version 90000003).
#pragma once

#include <cstdint>

#include "dbupdate/qrddbupdate/data_fix_factory.h"

namespace qardoa::dbup::test {

std::int32_t& RowsToWalk();
// Rows TEST_WRITES has written in this process.
std::int32_t& WritesDone();

}  // namespace qardoa::dbup::test
