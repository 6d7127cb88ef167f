#include "kernel/transport/deferred_sql.h"

#include <mutex>

namespace qardoa::krn {
namespace {

std::mutex QueuedQueriesLock;
std::vector<TQueuedKrnQuery> QueuedQueries;

}  // namespace

// pending: Client transport and change propagation
bool KrnQueueQuery(std::string Sql, std::vector<TFbValue> Values) {
  const std::lock_guard lock(QueuedQueriesLock);
  QueuedQueries.push_back({std::move(Sql), std::move(Values)});
  return true;
}

std::vector<TQueuedKrnQuery> TakeQueuedKrnQueries() {
  const std::lock_guard lock(QueuedQueriesLock);
  std::vector<TQueuedKrnQuery> taken;
  taken.swap(QueuedQueries);
  return taken;
}

}  // namespace qardoa::krn
