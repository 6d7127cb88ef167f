// Statements for the deferred-SQL thread, which runs them in order on its own connection.
// Values from outside travel as bound values ("?" in the statement), never in its text.
#pragma once

#include <string>
#include <vector>

#include "framework/database/firebird_client.h"

namespace qardoa::krn {

// Queues Sql with Values bound to its "?" in order; false when it was not queued.
bool KrnQueueQuery(std::string Sql, std::vector<TFbValue> Values = {});

// pending: Client transport and change propagation
// One queued statement, kept until the deferred-SQL thread exists.
struct TQueuedKrnQuery {
  std::string Sql;
  std::vector<TFbValue> Values;
};
std::vector<TQueuedKrnQuery> TakeQueuedKrnQueries();

}  // namespace qardoa::krn
