#include "kernel/objcache/alarm_auto_end.h"

#include <algorithm>
#include <exception>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

std::int32_t TKrnReactAlarmAutoEndList::Add(const TKrnReactAlarmAutoEndRec& Rec) {
  const TDateTime dt = Rec.dt;
  const auto at = std::lower_bound(fRecs.begin(), fRecs.end(), dt,
                                   [](const TKrnReactAlarmAutoEndRec& R, TDateTime dt) { return R.dt < dt; });
  const auto pos = at - fRecs.begin();
  fRecs.insert(at, Rec);
  return static_cast<std::int32_t>(pos);
}

bool TKrnReactAlarmAutoEndList::Get(std::int32_t Index, TKrnReactAlarmAutoEndRec& Rec) const {
  if (Index < 0 || Index >= Count()) return false;
  Rec = fRecs[static_cast<std::size_t>(Index)];
  return true;
}

bool TKrnReactAlarmAutoEndList::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) return false;
  fRecs.erase(fRecs.begin() + Index);
  return true;
}

bool TKrnReactAlarmAutoEndList::ProcessFunc(std::int32_t Index, const TFuncReactAlarmAutoEnd& Func, bool DelOnSucc) {
  TKrnReactAlarmAutoEndRec rec;
  if (!Func || !Get(Index, rec)) return false;
  const bool handled = Func(rec);
  if (handled && DelOnSucc) Delete(Index);
  return handled;
}

bool TKrnReactAlarmAutoEnd::krnReactAlarmAutoEnd_AddRec(const TKrnReactAlarmAutoEndRec& Rec) {
  const SyncWriteGuard guard(fKrnReactAlarmAutoEndListSyncro);
  return fKrnReactAlarmAutoEndList.Add(Rec) >= 0;
}

bool TKrnReactAlarmAutoEnd::krnReactAlarmAutoEnd_GetRec(std::int32_t Index, TKrnReactAlarmAutoEndRec& Rec) {
  if (Index < 0) return false;
  try {
    const SyncReadGuard guard(fKrnReactAlarmAutoEndListSyncro);
    return fKrnReactAlarmAutoEndList.Get(Index, Rec);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnReactAlarmAutoEnd_GetRec: ", e.what());
    return false;
  }
}

bool TKrnReactAlarmAutoEnd::krnReactAlarmAutoEnd_FuncRec(std::int32_t Index, const TFuncReactAlarmAutoEnd& Func,
                                                         bool writeOperation, bool delRecOnSucc, bool doUseSync) {
  if (!doUseSync) return Index >= 0 && fKrnReactAlarmAutoEndList.ProcessFunc(Index, Func, delRecOnSucc);
  if (writeOperation || delRecOnSucc) {
    const SyncWriteGuard guard(fKrnReactAlarmAutoEndListSyncro);
    return Index >= 0 && fKrnReactAlarmAutoEndList.ProcessFunc(Index, Func, delRecOnSucc);
  }
  const SyncReadGuard guard(fKrnReactAlarmAutoEndListSyncro);
  return Index >= 0 && fKrnReactAlarmAutoEndList.ProcessFunc(Index, Func, false);
}

void TKrnReactAlarmAutoEnd::krnReactAlarmAutoEnd_DelRec(std::int32_t Index) {
  try {
    const SyncWriteGuard guard(fKrnReactAlarmAutoEndListSyncro);
    fKrnReactAlarmAutoEndList.Delete(Index);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnReactAlarmAutoEnd_DelRec: ", e.what());
  }
}

void TKrnReactAlarmAutoEnd::Clear() {
  const SyncWriteGuard guard(fKrnReactAlarmAutoEndListSyncro);
  fKrnReactAlarmAutoEndList.Clear();
}

}  // namespace qardoa::krn
