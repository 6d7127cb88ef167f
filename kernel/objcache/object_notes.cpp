#include "kernel/objcache/object_notes.h"

#include <algorithm>
#include <exception>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

// A record in the original layout: the id and the pointers of the note.
constexpr std::int32_t kNoteRecSize = 12;

}  // namespace

TObjNotes::TObjNotes() : fQQQListCapacity(kObjNotesFirstCapacity) {
  fQQQList.reserve(static_cast<std::size_t>(kObjNotesFirstCapacity));
}

std::vector<TQQQRec>::iterator TObjNotes::Find(std::int32_t ObjId) {
  return std::lower_bound(fQQQList.begin(), fQQQList.end(), ObjId,
                          [](const TQQQRec& R, std::int32_t Id) { return R.ID < Id; });
}

bool TObjNotes::UpdateObjNote(std::int32_t ObjId, const std::string& StrInfo) {
  const SyncWriteGuard guard(fQQQListMREWS);
  const auto it = Find(ObjId);
  const bool found = it != fQQQList.end() && it->ID == ObjId;
  if (found && !StrInfo.empty()) {
    it->qInfo += StrInfo;
    return true;
  }
  if (found) {
    fQQQList.erase(it);
    fQQQListCount.store(static_cast<std::int32_t>(fQQQList.size()));
    return true;
  }
  if (StrInfo.empty()) return false;
  const auto at = it - fQQQList.begin();
  // A full table grows by its first size rather than refusing the note.
  if (Count() >= fQQQListCapacity.load()) {
    fQQQListCapacity += kObjNotesFirstCapacity;
    fQQQList.reserve(static_cast<std::size_t>(fQQQListCapacity.load()));
  }
  fQQQList.insert(fQQQList.begin() + at, TQQQRec{ObjId, StrInfo});
  fQQQListCount.store(static_cast<std::int32_t>(fQQQList.size()));
  return true;
}

bool TObjNotes::GetObjNote(std::int32_t ObjId, std::string& StrInfo) {
  const SyncReadGuard guard(fQQQListMREWS);
  const auto it = Find(ObjId);
  if (it == fQQQList.end() || it->ID != ObjId) return false;
  StrInfo = it->qInfo;
  return !StrInfo.empty();
}

std::int32_t TObjNotes::GetObjNotesSize() {
  const SyncReadGuard guard(fQQQListMREWS);
  std::int64_t size = static_cast<std::int64_t>(fQQQListCapacity.load()) * kNoteRecSize;
  for (const TQQQRec& r : fQQQList) size += static_cast<std::int64_t>(r.qInfo.size());
  return static_cast<std::int32_t>(size);
}

void TObjNotes::ClearObjNotes() {
  try {
    const SyncWriteGuard guard(fQQQListMREWS);
    while (!fQQQList.empty()) fQQQList.pop_back();
    fQQQListCount.store(0);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.ClearObjNotes", e.what());
  }
}

}  // namespace qardoa::krn
