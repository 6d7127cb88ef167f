// The sections of Vekra devices that the object cache keeps per object.
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TVekraSections {
 public:
  virtual ~TVekraSections() = default;

  // Whether the object has sections.
  virtual bool Contains(std::int32_t AId);
};

}  // namespace qardoa::krn
