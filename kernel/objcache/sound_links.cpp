#include "kernel/objcache/sound_links.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

bool SoundLinkLess(const TLinksSoundsByProfileTableRec& A, const TLinksSoundsByProfileTableRec& B) {
  if (A.ID_EVENT != B.ID_EVENT) return A.ID_EVENT < B.ID_EVENT;
  if (A.ID_PROFILE != B.ID_PROFILE) return A.ID_PROFILE < B.ID_PROFILE;
  return A.ID_PROG < B.ID_PROG;
}

bool SameSoundLink(const TLinksSoundsByProfileTableRec& A, const TLinksSoundsByProfileTableRec& B) {
  return A.ID_EVENT == B.ID_EVENT && A.ID_PROFILE == B.ID_PROFILE && A.ID_PROG == B.ID_PROG;
}

bool SndEventLess(const TSpisokSndEventListRec& R, std::int32_t Op, std::int32_t Prog) {
  if (R.OPERATOR_ID != Op) return R.OPERATOR_ID < Op;
  return R.PROG_ID < Prog;
}

constexpr double kSndMsPerDay = 86400000.0;
constexpr std::int64_t kSndPollSeconds = 30;

}  // namespace

TObjSoundLinks::TObjSoundLinks() {
  fObjLinksSounds.reserve(kSoundLinksFirstCapacity);
  fObjSpisokSndEvent.reserve(kSndEventsFirstCapacity);
}

bool TObjSoundLinks::LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& LTR) {
  LogTMRSWSWriting("fLinksSoundsSynchro", 1, 0);
  bool stored = false;
  try {
    const SyncWriteGuard guard(fLinksSoundsSynchro);
    if (fObjLinksSoundsCount.load() >= fObjLinksSoundsCapacity.load() - 1) {
      fObjLinksSoundsCapacity += kSoundLinksStep;
      fObjLinksSounds.reserve(static_cast<std::size_t>(fObjLinksSoundsCapacity.load()));
    }
    const auto at = std::lower_bound(fObjLinksSounds.begin(), fObjLinksSounds.end(), LTR, SoundLinkLess);
    if (at != fObjLinksSounds.end() && SameSoundLink(*at, LTR))
      *at = LTR;
    else
      fObjLinksSounds.insert(at, LTR);
    fObjLinksSoundsCount.store(static_cast<std::int32_t>(fObjLinksSounds.size()));
    ++fLinksSoundsVersion;
    stored = true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.links_i_AddLinkSoundsInfo", e.what());
  }
  LogTMRSWSWriting("fLinksSoundsSynchro", 1, 1);
  return stored;
}

bool TObjSoundLinks::LinksSound_DeleteLinkInfo(std::int32_t ID_PROFILE, std::int32_t ID_PROG) {
  LogTMRSWSWriting("fLinksSoundsSynchro", 2, 0);
  bool removed = false;
  try {
    const SyncWriteGuard guard(fLinksSoundsSynchro);
    for (auto it = fObjLinksSounds.begin(); it != fObjLinksSounds.end();) {
      if (it->ID_PROFILE != ID_PROFILE || it->ID_PROG != ID_PROG) {
        ++it;
        continue;
      }
      it = fObjLinksSounds.erase(it);
      ++fLinksSoundsVersion;
      removed = true;
    }
    fObjLinksSoundsCount.store(static_cast<std::int32_t>(fObjLinksSounds.size()));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.LinksSounds_DeleteLinkInfo", e.what());
  }
  LogTMRSWSWriting("fLinksSoundsSynchro", 2, 1);
  return removed;
}

void TObjSoundLinks::LinksSound_ClearTable() {
  const SyncWriteGuard guard(fLinksSoundsSynchro);
  fObjLinksSounds.clear();
  fObjLinksSoundsCount.store(0);
}

std::vector<TLinksSoundsByProfileTableRec> TObjSoundLinks::LinksSound_All() {
  const SyncReadGuard guard(fLinksSoundsSynchro);
  return fObjLinksSounds;
}

bool TObjSoundLinks::GetLinksSound_GetAllProfileByEvent(std::int32_t ID_EVENT, std::int32_t ID_CUST) {
  if (fObjLinksSoundsCount.load() <= 0) return false;
  T2IA pairs;
  try {
    const SyncReadGuard guard(fLinksSoundsSynchro);
    auto it = std::lower_bound(fObjLinksSounds.begin(), fObjLinksSounds.end(), ID_EVENT,
                               [](const TLinksSoundsByProfileTableRec& R, std::int32_t E) { return R.ID_EVENT < E; });
    for (; it != fObjLinksSounds.end() && it->ID_EVENT == ID_EVENT; ++it) pairs.push_back({it->ID_PROFILE, it->ID_PROG});
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.links_i_GetAllLinkSoundsProfilesByEvent", e.what());
    return false;
  }
  if (pairs.empty()) return false;
  try {
    const TDateTime now = KrnNow();
    const SyncWriteGuard guard(fLinksSpisokSoundsSynchro);
    for (const T2IntRec& p : pairs) {
      const TSpisokSndEventListRec rec{p.I0, p.I1, ID_EVENT, ID_CUST, now};
      const auto at = std::lower_bound(fObjSpisokSndEvent.begin(), fObjSpisokSndEvent.end(), 0,
                                       [&](const TSpisokSndEventListRec& R, int) { return SndEventLess(R, p.I0, p.I1); });
      if (at != fObjSpisokSndEvent.end() && at->OPERATOR_ID == p.I0 && at->PROG_ID == p.I1) {
        *at = rec;
        continue;
      }
      // A full list grows by its first room rather than writing past it.
      if (static_cast<std::int32_t>(fObjSpisokSndEvent.size()) >= fObjSpisokSndEventCapacity.load()) {
        const auto pos = at - fObjSpisokSndEvent.begin();
        fObjSpisokSndEventCapacity += kSndEventsFirstCapacity;
        fObjSpisokSndEvent.reserve(static_cast<std::size_t>(fObjSpisokSndEventCapacity.load()));
        fObjSpisokSndEvent.insert(fObjSpisokSndEvent.begin() + pos, rec);
      } else {
        fObjSpisokSndEvent.insert(at, rec);
      }
    }
    fObjSpisokSndEventCount.store(static_cast<std::int32_t>(fObjSpisokSndEvent.size()));
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.SpisokSndEvent_i_AddInfo", e.what());
  }
  return true;
}

std::int32_t TObjSoundLinks::SpisokSndEvent_GetInfoRec(std::int32_t OPID, std::int32_t PROGID, T2IA& lst) {
  lst.clear();
  try {
    const TDateTime now = KrnNow();
    const SyncWriteGuard guard(fLinksSpisokSoundsSynchro);
    const auto it = std::lower_bound(fObjSpisokSndEvent.begin(), fObjSpisokSndEvent.end(), 0,
                                     [&](const TSpisokSndEventListRec& R, int) { return SndEventLess(R, OPID, PROGID); });
    if (it == fObjSpisokSndEvent.end() || it->OPERATOR_ID != OPID || it->PROG_ID != PROGID) return 0;
    const auto ms = static_cast<std::int64_t>(std::llround(std::fabs(now - it->DATE_EVENT) * kSndMsPerDay));
    if (ms / 1000 < kSndPollSeconds) lst.push_back({it->TEC_CODE, it->CUST_ID});
    fObjSpisokSndEvent.erase(it);
    fObjSpisokSndEventCount.store(static_cast<std::int32_t>(fObjSpisokSndEvent.size()));
    return static_cast<std::int32_t>(lst.size());
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.SpisokSndEvent_GetInfoRec", e.what());
    return 0;
  }
}

bool TObjSoundLinks::SpisokSndEvent_DeleteInfoRec(std::int32_t OPID, std::int32_t PROGID, std::int32_t, std::int32_t,
                                                  TDateTime) {
  try {
    const SyncWriteGuard guard(fLinksSpisokSoundsSynchro);
    const auto it = std::lower_bound(fObjSpisokSndEvent.begin(), fObjSpisokSndEvent.end(), 0,
                                     [&](const TSpisokSndEventListRec& R, int) { return SndEventLess(R, OPID, PROGID); });
    if (it == fObjSpisokSndEvent.end() || it->OPERATOR_ID != OPID || it->PROG_ID != PROGID) return false;
    fObjSpisokSndEvent.erase(it);
    fObjSpisokSndEventCount.store(static_cast<std::int32_t>(fObjSpisokSndEvent.size()));
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.SpisokSndEvent_DeleteInfoRec", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
