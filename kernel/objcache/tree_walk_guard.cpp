#include "kernel/objcache/tree_walk_guard.h"

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

void TTreeCycleLog::Report(std::string_view Where, std::int32_t ObjId) {
  {
    const std::lock_guard lock(fLock);
    if (!fReported.insert(ObjId).second) return;
  }
  KrnLogError(Where, Format("Круговая ссылка в дереве объектов!!!(Id=%d)", ObjId));
}

bool TTreeWalkGuard::Enter(std::int32_t ObjId) {
  if (fBroken) return false;
  if (fVisited.contains(ObjId) || fLevel >= kTreeWalkMaxLevels) {
    fBroken = true;
    fLog.Report(fWhere, ObjId);
    return false;
  }
  fVisited.insert(ObjId);
  ++fLevel;
  return true;
}

}  // namespace qardoa::krn

