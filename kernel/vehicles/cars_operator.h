// Which cars and map objects an operator's workplace of a program may see.
// pending: vehicles, maps and miscellaneous database operations
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TCarsOperator_i {
 public:
  // True when that operator's workplace of that program may see the car.
  static bool CheckCarByOperProgId(std::int32_t OperId, std::int32_t ProgId, std::int32_t CarId);
  // The same for a map object.
  static bool CheckMapObjByOperProgId(std::int32_t OperId, std::int32_t ProgId, std::int32_t MapObjId);

  // The table the answers come from until the operator-car cache exists; empty at start.
  static void SetCarVisible(std::int32_t OperId, std::int32_t ProgId, std::int32_t CarId, bool Visible);
  static void SetMapObjVisible(std::int32_t OperId, std::int32_t ProgId, std::int32_t MapObjId, bool Visible);
  static void ClearVisibility();
};

}  // namespace qardoa::krn
