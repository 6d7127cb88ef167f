// The strings table of the object cache: one text per owning object and string type.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TObjStrings {
 public:
  virtual ~TObjStrings() = default;

  // Removes the entry; true when there was one.
  virtual bool Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_);
  // Empties the table. pending: strings table
  virtual void Strings_ClearTable();
};

}  // namespace qardoa::krn
