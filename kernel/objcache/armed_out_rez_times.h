// The reserve times of cards armed or disarmed outside their schedule: one deadline per
// object, mirrored by the table ARMED_IN_OUTREZTIME. Each change yields the statement that
// brings the table into line; the caller collects the statements and runs them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TArmedWithOutRezTimeRec {
  TDateTime dt = 0;  // when the reserve time ends
  std::int32_t custId = 0;
  std::int32_t ObjId = 0;
  std::uint8_t typeWork = 0;  // the work due at dt, kept as given
};
#pragma pack(pop)
static_assert(sizeof(TArmedWithOutRezTimeRec) == 17);

class TArmedOutRezTimes {
 public:
  // Enters or moves the object's deadline. A new record answers true when it reached all
  // three indices; a moved one answers false. Adds the insert or update statement to SQL.
  bool krnArmedOutRezTime_UpdateRec(std::int32_t ObjId, std::int32_t custId, std::uint8_t typeWork,
                                    std::vector<std::string>& SQL, TDateTime dt);
  // Removes the record of exactly this deadline and object, with its delete statement.
  bool krnArmedOutRezTime_DelRec(TDateTime dt, std::int32_t ObjId, std::vector<std::string>& SQL);
  // With delOnlyKrnAutoDisArm only the time-index entry goes, and the caller holds the
  // write lock; otherwise the record goes with its delete statement.
  bool krnArmedOutRezTime_DelRecByObjId(std::int32_t ObjId, std::vector<std::string>& SQL,
                                        bool delOnlyKrnAutoDisArm);
  // The earliest deadline when it has come by dt.
  bool krnArmedOutRezTime_GetRec(TArmedWithOutRezTimeRec& Rec, TDateTime dt);
  bool krnArmedOutRezTime_GetRecByObjId(TArmedWithOutRezTimeRec& Rec, std::int32_t ObjId);
  // The customer's objects by id; with addObjId, ObjId first and only once. Always true.
  bool krnArmedOutRezTime_GetObjIds(std::int32_t custId, std::int32_t ObjId, std::vector<std::int32_t>& Ids,
                                    bool addObjId);
  // The distinct customers, ascending; true when there is one.
  bool krnArmedOutRezTime_GetAllCustIds(std::vector<std::int32_t>& Ids);
  // False when nothing was stored since the last clear.
  bool krnArmedOutRezTime_Clear();

  std::int32_t Capacity() const noexcept { return fCapacity; }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fByTime.size()); }

 private:
  using TRec = TArmedWithOutRezTimeRec;

  void GrowIfNeeded();
  std::int32_t FindByObj(std::int32_t ObjId) const;
  std::int32_t FindByTime(TDateTime dt, std::int32_t ObjId) const;
  std::int32_t FindByCust(std::int32_t custId, std::int32_t ObjId) const;
  bool InsertByTime(TRec* Rec);
  bool InsertByCust(TRec* Rec);
  bool RemoveWhole(std::int32_t ObjPos);

  TSyncMREW fKrnArmedOutRezTimeSynchro{"fKrnArmedOutRezTimeSynchro"};
  std::vector<std::unique_ptr<TRec>> fByObj;  // owns the records
  std::vector<TRec*> fByTime;
  std::vector<TRec*> fByCust;
  std::int32_t fCapacity = 0;
  bool fArraysMade = false;
};

}  // namespace qardoa::krn
