// The Trelx channel table of the object cache: one row per object, sorted by id, guarded
// by the object-index lock.
#pragma once

#include <cstdint>
#include <string_view>

namespace qardoa::krn {

class TTrelxConTable {
 public:
  virtual ~TTrelxConTable() = default;

  // Removes the object's row; true when there was one. The caller holds the object-index
  // lock in write mode.
  virtual bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName);
  // The position of the object's row, or -1.
  virtual std::int32_t TrelxCon_FindById(std::int32_t ObjId);
};

}  // namespace qardoa::krn
