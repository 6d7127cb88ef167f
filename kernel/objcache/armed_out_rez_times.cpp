#include "kernel/objcache/armed_out_rez_times.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kRezTimeFirstCapacity = 32768;
constexpr std::int32_t kRezTimeCapacityStep = 8192;

bool RezTimeLess(const TArmedWithOutRezTimeRec* A, TDateTime dt, std::int32_t ObjId) {
  if (A->dt != dt) return A->dt < dt;
  return A->ObjId < ObjId;
}

bool RezCustLess(const TArmedWithOutRezTimeRec* A, std::int32_t custId, std::int32_t ObjId) {
  if (A->custId != custId) return A->custId < custId;
  return A->ObjId < ObjId;
}

std::string RezTimeUpdateSql(const TArmedWithOutRezTimeRec& R) {
  return Format("update ARMED_IN_OUTREZTIME set DT = '%s', CUSTID= %d, TYPEWORK = %d where OBJID = %d",
                FloatToKrnStr(R.dt), R.custId, static_cast<std::int32_t>(R.typeWork), R.ObjId);
}

std::string RezTimeInsertSql(const TArmedWithOutRezTimeRec& R) {
  return Format("insert into ARMED_IN_OUTREZTIME(DT, OBJID, CUSTID, TYPEWORK) values ('%s', %d, %d, %d)",
                FloatToKrnStr(R.dt), R.ObjId, R.custId, static_cast<std::int32_t>(R.typeWork));
}

std::string RezTimeDeleteSql(std::int32_t ObjId) {
  return Format("delete from ARMED_IN_OUTREZTIME where (OBJID = %d)", ObjId);
}

}  // namespace

void TArmedOutRezTimes::GrowIfNeeded() {
  if (fCapacity > 0 && fArraysMade && fCapacity >= Count() + 2) return;
  fCapacity = fCapacity <= 0 ? kRezTimeFirstCapacity : fCapacity + kRezTimeCapacityStep;
  fByObj.reserve(static_cast<std::size_t>(fCapacity));
  fByTime.reserve(static_cast<std::size_t>(fCapacity));
  fByCust.reserve(static_cast<std::size_t>(fCapacity));
  fArraysMade = true;
}

std::int32_t TArmedOutRezTimes::FindByObj(std::int32_t ObjId) const {
  const auto it = std::lower_bound(fByObj.begin(), fByObj.end(), ObjId,
                                   [](const std::unique_ptr<TRec>& R, std::int32_t Id) { return R->ObjId < Id; });
  if (it == fByObj.end() || (*it)->ObjId != ObjId) return -1;
  return static_cast<std::int32_t>(it - fByObj.begin());
}

std::int32_t TArmedOutRezTimes::FindByTime(TDateTime dt, std::int32_t ObjId) const {
  const auto it = std::lower_bound(fByTime.begin(), fByTime.end(), 0,
                                   [&](const TRec* R, int) { return RezTimeLess(R, dt, ObjId); });
  if (it == fByTime.end() || (*it)->dt != dt || (*it)->ObjId != ObjId) return -1;
  return static_cast<std::int32_t>(it - fByTime.begin());
}

std::int32_t TArmedOutRezTimes::FindByCust(std::int32_t custId, std::int32_t ObjId) const {
  const auto it = std::lower_bound(fByCust.begin(), fByCust.end(), 0,
                                   [&](const TRec* R, int) { return RezCustLess(R, custId, ObjId); });
  if (it == fByCust.end() || (*it)->custId != custId || (*it)->ObjId != ObjId) return -1;
  return static_cast<std::int32_t>(it - fByCust.begin());
}

bool TArmedOutRezTimes::InsertByTime(TRec* Rec) {
  const auto it = std::lower_bound(fByTime.begin(), fByTime.end(), 0,
                                   [&](const TRec* R, int) { return RezTimeLess(R, Rec->dt, Rec->ObjId); });
  if (it != fByTime.end() && (*it)->dt == Rec->dt && (*it)->ObjId == Rec->ObjId)
    *it = Rec;
  else
    fByTime.insert(it, Rec);
  return true;
}

bool TArmedOutRezTimes::InsertByCust(TRec* Rec) {
  const auto it = std::lower_bound(fByCust.begin(), fByCust.end(), 0,
                                   [&](const TRec* R, int) { return RezCustLess(R, Rec->custId, Rec->ObjId); });
  if (it != fByCust.end() && (*it)->custId == Rec->custId && (*it)->ObjId == Rec->ObjId)
    *it = Rec;
  else
    fByCust.insert(it, Rec);
  return true;
}

bool TArmedOutRezTimes::krnArmedOutRezTime_UpdateRec(std::int32_t ObjId, std::int32_t custId, std::uint8_t typeWork,
                                                     std::vector<std::string>& SQL, TDateTime dt) {
  const SyncWriteGuard guard(fKrnArmedOutRezTimeSynchro);
  GrowIfNeeded();
  const std::int32_t objPos = FindByObj(ObjId);
  TRec* rec = nullptr;
  std::unique_ptr<TRec> fresh;
  bool moved = false;
  if (objPos >= 0) {
    rec = fByObj[static_cast<std::size_t>(objPos)].get();
    moved = krnArmedOutRezTime_DelRecByObjId(ObjId, SQL, true);
  } else {
    fresh = std::make_unique<TRec>();
    fresh->custId = custId;
    fresh->ObjId = ObjId;
    rec = fresh.get();
  }
  rec->dt = dt;
  rec->typeWork = typeWork;
  const bool inTime = InsertByTime(rec);
  bool inObj = false;
  bool inCust = false;
  if (!moved) {
    if (fresh) {
      const auto at = std::lower_bound(fByObj.begin(), fByObj.end(), ObjId,
                                       [](const std::unique_ptr<TRec>& R, std::int32_t Id) { return R->ObjId < Id; });
      fByObj.insert(at, std::move(fresh));
    }
    inObj = true;
    inCust = InsertByCust(rec);
  }
  if (moved)
    SQL.push_back(RezTimeUpdateSql(*rec));
  else if (inTime || inObj || inCust)
    SQL.push_back(RezTimeInsertSql(*rec));
  return inTime && inObj && inCust;
}

bool TArmedOutRezTimes::RemoveWhole(std::int32_t ObjPos) {
  TRec* rec = fByObj[static_cast<std::size_t>(ObjPos)].get();
  const std::int32_t custPos = FindByCust(rec->custId, rec->ObjId);
  const std::int32_t timePos = FindByTime(rec->dt, rec->ObjId);
  if (custPos >= 0) fByCust.erase(fByCust.begin() + custPos);
  if (timePos >= 0) fByTime.erase(fByTime.begin() + timePos);
  fByObj.erase(fByObj.begin() + ObjPos);
  return custPos >= 0 && timePos >= 0;
}

bool TArmedOutRezTimes::krnArmedOutRezTime_DelRecByObjId(std::int32_t ObjId, std::vector<std::string>& SQL,
                                                         bool delOnlyKrnAutoDisArm) {
  if (delOnlyKrnAutoDisArm) {
    const std::int32_t objPos = FindByObj(ObjId);
    if (objPos < 0) return false;
    const TRec* rec = fByObj[static_cast<std::size_t>(objPos)].get();
    const std::int32_t timePos = FindByTime(rec->dt, rec->ObjId);
    if (timePos < 0) return false;
    fByTime.erase(fByTime.begin() + timePos);
    return true;
  }
  const SyncWriteGuard guard(fKrnArmedOutRezTimeSynchro);
  const std::int32_t objPos = FindByObj(ObjId);
  if (objPos < 0) return false;
  SQL.push_back(RezTimeDeleteSql(ObjId));
  return RemoveWhole(objPos);
}

bool TArmedOutRezTimes::krnArmedOutRezTime_DelRec(TDateTime dt, std::int32_t ObjId, std::vector<std::string>& SQL) {
  const SyncWriteGuard guard(fKrnArmedOutRezTimeSynchro);
  if (FindByTime(dt, ObjId) < 0) return false;
  SQL.push_back(RezTimeDeleteSql(ObjId));
  const std::int32_t objPos = FindByObj(ObjId);
  return objPos >= 0 && RemoveWhole(objPos);
}

bool TArmedOutRezTimes::krnArmedOutRezTime_GetRec(TArmedWithOutRezTimeRec& Rec, TDateTime dt) {
  try {
    const SyncReadGuard guard(fKrnArmedOutRezTimeSynchro);
    if (fByTime.empty() || dt < fByTime.front()->dt) return false;
    Rec = *fByTime.front();
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnArmedOutRezTime_GetRec", e.what());
    return false;
  }
}

bool TArmedOutRezTimes::krnArmedOutRezTime_GetRecByObjId(TArmedWithOutRezTimeRec& Rec, std::int32_t ObjId) {
  const SyncReadGuard guard(fKrnArmedOutRezTimeSynchro);
  const std::int32_t pos = FindByObj(ObjId);
  if (pos < 0) return false;
  Rec = *fByObj[static_cast<std::size_t>(pos)];
  return true;
}

bool TArmedOutRezTimes::krnArmedOutRezTime_GetObjIds(std::int32_t custId, std::int32_t ObjId,
                                                     std::vector<std::int32_t>& Ids, bool addObjId) {
  Ids.clear();
  if (addObjId) Ids.push_back(ObjId);
  const SyncReadGuard guard(fKrnArmedOutRezTimeSynchro);
  auto it = std::lower_bound(fByCust.begin(), fByCust.end(), custId,
                             [](const TRec* R, std::int32_t Id) { return R->custId < Id; });
  for (; it != fByCust.end() && (*it)->custId == custId; ++it) {
    if (addObjId && (*it)->ObjId == ObjId) continue;
    Ids.push_back((*it)->ObjId);
  }
  return true;
}

bool TArmedOutRezTimes::krnArmedOutRezTime_GetAllCustIds(std::vector<std::int32_t>& Ids) {
  Ids.clear();
  try {
    const SyncReadGuard guard(fKrnArmedOutRezTimeSynchro);
    for (const TRec* rec : fByCust)
      if (Ids.empty() || Ids.back() != rec->custId) Ids.push_back(rec->custId);
    return !Ids.empty();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnArmedOutRezTime_GetAllCustIds", e.what());
    return false;
  }
}

bool TArmedOutRezTimes::krnArmedOutRezTime_Clear() {
  try {
    const SyncWriteGuard guard(fKrnArmedOutRezTimeSynchro);
    if (!fArraysMade) return false;
    std::vector<TRec*>().swap(fByTime);
    std::vector<TRec*>().swap(fByCust);
    std::vector<std::unique_ptr<TRec>>().swap(fByObj);
    fCapacity = 0;
    fArraysMade = false;
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.krnArmedOutRezTime_Clear", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
