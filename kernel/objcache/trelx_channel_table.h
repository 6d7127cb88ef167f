// The Trelx channel table of the object cache: one row per object, sorted by id, guarded
// by the object-index lock.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/base/date_time.h"

namespace qardoa::krn {

struct TKrnMsgHandlerRec;

// The row of one device with a link unit: the communication device in use and the state of
// its channels.
struct TTrelxConTableRec {
  std::int32_t ID = 0;
  std::int32_t LUID = 0;
  std::int32_t ComDevId = 0;  // communication device in use
  TDateTime TimeToFail = 0;
  std::int32_t RDL_State = 0;  // channel state bits
  std::int32_t TestThreshold = 0;
  std::int32_t CurDevChn = 0;
  std::int32_t CurDevChn_0 = 0;
  TDateTime CurDevChnActiveDT = 0;
  TDateTime LastActivity = 0;
  std::int32_t RCD = 0;
  std::array<std::uint8_t, 16> EncodeKey{};
};

class TTrelxConTable {
 public:
  virtual ~TTrelxConTable() = default;

  // Makes the table with room for TableCapacity rows; false when it cannot be had.
  virtual bool InitTrelxConTable(std::int32_t TableCapacity);
  virtual void DoneTrelxConTable();
  // Removes the object's row; true when there was one. The caller holds the object-index
  // lock in write mode.
  virtual bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName);
  // The position of the object's row, or -1.
  virtual std::int32_t TrelxCon_FindById(std::int32_t ObjId);
  // Whether the module holder's current channel is valid.
  virtual bool IsCurComDevValid(std::int32_t ObjId, bool& IsTraditionalChannel, std::string_view ThreadName);

  // pending: Trelx channel table
  // A copy of the object's row; false when the id is not above 0 or it has no row.
  virtual bool GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& Row,
                                       std::string_view ThreadName, std::int32_t ResetThreshold);
  // Flag bits for the object's row after the update: bit 0 asks for the follow-ups of a
  // channel change, bit 1 for storing the connection information.
  virtual std::int32_t UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId,
                                         std::int32_t State, std::string_view ThreadName,
                                         std::int32_t UpdateMode, std::int32_t ChnType,
                                         std::int32_t ChnState);
  virtual bool UpdateTrelxComDevChn(std::int32_t ObjId, std::int32_t ChnKind,
                                    std::string_view ThreadName);
  // The channel state bits of the record's device; Store keeps a new one.
  virtual std::int32_t QueryRDLState(const TKrnMsgHandlerRec& MHR, bool Store);
  virtual void UpdateRDLState(std::int32_t ObjId, std::int32_t State);
  virtual bool IsTheSameComp(std::int32_t ComDevId1, std::int32_t ComDevId2);
};

}  // namespace qardoa::krn
