// The info-timer actions: when an object's timed mode ends (mode 32: its special operating
// mode). The database module enters them; the hardware tester ends the modes that ran out.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TInfoTimerActionRec {
  std::int32_t ObjId = 0;
  std::int16_t ModeCode = 0;
  TDateTime DTEnd = 0;
};
#pragma pack(pop)
static_assert(sizeof(TInfoTimerActionRec) == 14);

class TInfoTimerActions {
 public:
  // Stores or replaces the end of the object's mode.
  bool InfoTimerAction_UpdateRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime DTEnd);
  bool InfoTimerAction_GetRec(std::int32_t ObjId, std::int16_t ModeCode, TDateTime& DTEnd);
  bool InfoTimerAction_DeleteRec(std::int32_t ObjId, std::int16_t ModeCode);
  // The caller holds the write lock.
  bool InfoTimerAction_i_DeleteRec(std::int32_t ObjId, std::int16_t ModeCode);
  // The first record of the mode from Position on; Position becomes its index. The caller
  // steps on by adding 1, and steps back by one after removing the record it was given.
  bool InfoTimerAction_GetNextRec(std::int32_t& Position, std::int16_t ModeCode, std::int32_t& ObjId,
                                  TDateTime& DTEnd);

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fRecs.size()); }
  std::int32_t Capacity() const noexcept { return fCapacity; }

 private:
  std::vector<TInfoTimerActionRec>::iterator Find(std::int32_t ObjId, std::int16_t ModeCode);

  TSyncMREW fInfoTimerActionSynhro{"fInfoTimerActionSynhro"};
  std::vector<TInfoTimerActionRec> fRecs;  // ordered by ObjId, then ModeCode
  std::int32_t fCapacity = 0;
  bool fArrayMade = false;
};

}  // namespace qardoa::krn
