#include "framework/archive/entity_cust.h"

namespace qardoa {

std::string CustNumToStr(std::int32_t CustNum, std::int32_t ZoneNum) {
  if (CustNum < 0) return {};
  if (ZoneNum < 0) return std::to_string(CustNum);
  return std::to_string(CustNum) + "." + std::to_string(ZoneNum);
}

}  // namespace qardoa
