#include "kernel/objcache/tree_walk_guard.h"

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

void TTreeCycleLog::Report(std::string_view Where, std::int32_t ObjId, bool Cycle) {
  {
    const std::lock_guard lock(fLock);
    if (!fReported.insert(ObjId).second) return;
  }
  if (Cycle) {
    KrnLogError(Where, Format("Круговая ссылка в дереве объектов!!!(Id=%d)", ObjId));
  } else {
    KrnLogError(Where, Format("Ветвь дерева объектов глубже %d уровней!!!(Id=%d)",
                              kTreeWalkMaxLevels, ObjId));
  }
}

bool TTreeWalkGuard::Enter(std::int32_t ObjId) {
  if (fBroken) return false;
  const bool cycle = fVisited.contains(ObjId);
  if (cycle || fLevel >= kTreeWalkMaxLevels) {
    fBroken = true;
    fLog.Report(fWhere, ObjId, cycle);
    return false;
  }
  fVisited.insert(ObjId);
  ++fLevel;
  return true;
}

}  // namespace qardoa::krn

