// The extended property texts of objects and the checksums of their property links.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TObjPropsExt {
 public:
  virtual ~TObjPropsExt() = default;

  // Removes the object's extended property text; the caller holds the object-index lock.
  virtual void _propex_Delete(std::int32_t ObjId);
  // Removes the object's property-link checksum.
  virtual void proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                               const std::string& ASender);
};

}  // namespace qardoa::krn
