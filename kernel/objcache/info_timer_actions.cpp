#include "kernel/objcache/info_timer_actions.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kInfoTimerFirstCapacity = 8192;
constexpr std::int32_t kInfoTimerCapacityStep = 2048;

bool InfoTimerLess(const TInfoTimerActionRec& R, std::int32_t ObjId, std::int16_t ModeCode) {
  if (R.ObjId != ObjId) return R.ObjId < ObjId;
  return R.ModeCode < ModeCode;
}

}  // namespace

std::vector<TInfoTimerActionRec>::iterator TInfoTimerActions::Find(std::int32_t ObjId, std::int16_t ModeCode) {
  return std::lower_bound(fRecs.begin(), fRecs.end(), 0,
                          [&](const TInfoTimerActionRec& R, int) { return InfoTimerLess(R, ObjId, ModeCode); });
}

bool TInfoTimerActions::InfoTimerAction_UpdateRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime DTEnd) {
  const SyncWriteGuard guard(fInfoTimerActionSynhro);
  if (fCapacity <= 0 || !fArrayMade || fCapacity < Count() + 2) {
    fCapacity = fCapacity <= 0 ? kInfoTimerFirstCapacity : fCapacity + kInfoTimerCapacityStep;
    fRecs.reserve(static_cast<std::size_t>(fCapacity));
    fArrayMade = true;
  }
  InfoTimerAction_i_DeleteRec(ObjId, ModeCode);
  fRecs.insert(Find(ObjId, ModeCode), TInfoTimerActionRec{ObjId, ModeCode, DTEnd});
  return true;
}

bool TInfoTimerActions::InfoTimerAction_GetRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime& DTEnd) {
  const SyncReadGuard guard(fInfoTimerActionSynhro);
  const auto it = Find(ObjId, ModeCode);
  if (it == fRecs.end() || it->ObjId != ObjId || it->ModeCode != ModeCode) return false;
  DTEnd = it->DTEnd;
  return true;
}

bool TInfoTimerActions::InfoTimerAction_i_DeleteRec(std::int32_t ObjId, std::int16_t ModeCode) {
  try {
    const auto it = Find(ObjId, ModeCode);
    if (it == fRecs.end() || it->ObjId != ObjId || it->ModeCode != ModeCode) return false;
    fRecs.erase(it);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.InfoTimerAction_i_DeleteRec(Id=%d,Mode=%d)", ObjId,
                       static_cast<std::int32_t>(ModeCode)),
                e.what());
    return false;
  }
}

bool TInfoTimerActions::InfoTimerAction_DeleteRec(std::int32_t ObjId, std::int16_t ModeCode) {
  const SyncWriteGuard guard(fInfoTimerActionSynhro);
  return InfoTimerAction_i_DeleteRec(ObjId, ModeCode);
}

bool TInfoTimerActions::InfoTimerAction_GetNextRec(std::int32_t& Position, std::int16_t ModeCode,
                                                   std::int32_t& ObjId, TDateTime& DTEnd) {
  try {
    const SyncReadGuard guard(fInfoTimerActionSynhro);
    if (!fArrayMade) return false;
    for (std::int32_t i = std::max(Position, 0); i < Count(); ++i) {
      const TInfoTimerActionRec& r = fRecs[static_cast<std::size_t>(i)];
      if (r.ModeCode != ModeCode) continue;
      Position = i;
      ObjId = r.ObjId;
      DTEnd = r.DTEnd;
      return true;
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.InfoTimerAction_GetNextRec", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
