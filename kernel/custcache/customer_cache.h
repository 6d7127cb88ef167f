// The kernel's customer-card cache: the lookups the object cache makes of it.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

class TkrnCustsCh {
 public:
  virtual ~TkrnCustsCh() = default;

  // The id of the card with this number; negative when none.
  virtual std::int32_t Get_CustIdByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum);
  // The card's number as text; empty when the card is not cached.
  virtual std::string Get_CustNumStrById(std::int32_t custId);
  // The card's number and, in Cust_ZoneNum, its zone number; -1 and Cust_ZoneNum untouched
  // when the card is not cached.
  virtual std::int32_t Get_CustNumById(std::int32_t ID_CUST, std::int32_t& Cust_ZoneNum);
};

// The one instance; null while the kernel starts, and callers then skip card lookups.
extern std::atomic<TkrnCustsCh*> kcusts;

}  // namespace qardoa::krn
