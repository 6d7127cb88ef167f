// The Trelx channel table of the object cache: one row per object, sorted by id, guarded
// by the object-index lock.
#pragma once

#include <cstdint>
#include <string_view>

namespace qardoa::krn {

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
};

}  // namespace qardoa::krn
