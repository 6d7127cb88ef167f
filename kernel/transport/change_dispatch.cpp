#include "kernel/transport/change_dispatch.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TAppliedChanges {
  std::mutex Lock;
  std::vector<TAppliedChange> Changes;
  std::atomic<std::int32_t> Result{0};
};

TAppliedChanges& AppliedChanges() {
  static TAppliedChanges changes;
  return changes;
}

}  // namespace

// pending: change message dispatch
std::int32_t DoUpdateQardoObject(TKrnUpdateHandler&, std::int32_t objCode, std::int32_t actCode,
                                 const std::string& Text, std::uint64_t link, std::int32_t mode) {
  std::lock_guard lock(AppliedChanges().Lock);
  AppliedChanges().Changes.push_back({objCode, actCode, Text, link, mode});
  return AppliedChanges().Result.load();
}

std::vector<TAppliedChange> TakeAppliedChanges() {
  std::lock_guard lock(AppliedChanges().Lock);
  return std::exchange(AppliedChanges().Changes, {});
}

void SetAppliedChangeResult(std::int32_t Result) { AppliedChanges().Result.store(Result); }

}  // namespace qardoa::krn
