// The alarm-reaction auto-end list: reaction executions that end by themselves at a given
// moment, in time order. Among records of one moment the one added last comes first.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"
#include "kernel/alarms/reaction_alarm_cache.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TKrnReactAlarmAutoEndRec {
  std::uint32_t idAlarm = 0;
  std::int32_t idExec = 0;
  TAlarmreactExecAction typeAction = 0;
  TDateTime dt = 0;  // when the execution is to end
};
#pragma pack(pop)
static_assert(sizeof(TKrnReactAlarmAutoEndRec) == 18);

using TFuncReactAlarmAutoEnd = std::function<bool(const TKrnReactAlarmAutoEndRec&)>;

class TKrnReactAlarmAutoEndList {
 public:
  // The position given to the record.
  std::int32_t Add(const TKrnReactAlarmAutoEndRec& Rec);
  bool Get(std::int32_t Index, TKrnReactAlarmAutoEndRec& Rec) const;
  bool Delete(std::int32_t Index);
  void Clear() { fRecs.clear(); }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fRecs.size()); }
  // Calls Func with a copy of the record at Index; its answer is the result. A record that
  // Func handled goes when DelOnSucc is set. No lock: the caller holds it.
  bool ProcessFunc(std::int32_t Index, const TFuncReactAlarmAutoEnd& Func, bool DelOnSucc);

 private:
  std::vector<TKrnReactAlarmAutoEndRec> fRecs;  // ordered by dt
};

// The list with its lock, as the object cache holds it.
class TKrnReactAlarmAutoEnd {
 public:
  bool krnReactAlarmAutoEnd_AddRec(const TKrnReactAlarmAutoEndRec& Rec);
  bool krnReactAlarmAutoEnd_GetRec(std::int32_t Index, TKrnReactAlarmAutoEndRec& Rec);
  // Without doUseSync the caller holds the lock (the write side when a record may go).
  bool krnReactAlarmAutoEnd_FuncRec(std::int32_t Index, const TFuncReactAlarmAutoEnd& Func, bool writeOperation,
                                    bool delRecOnSucc, bool doUseSync);
  void krnReactAlarmAutoEnd_DelRec(std::int32_t Index);
  void Clear();

  TSyncMREW& Lock() noexcept { return fKrnReactAlarmAutoEndListSyncro; }
  std::int32_t Count() const noexcept { return fKrnReactAlarmAutoEndList.Count(); }

 private:
  TSyncMREW fKrnReactAlarmAutoEndListSyncro{"fKrnReactAlarmAutoEndListSyncro"};
  TKrnReactAlarmAutoEndList fKrnReactAlarmAutoEndList;
};

}  // namespace qardoa::krn
