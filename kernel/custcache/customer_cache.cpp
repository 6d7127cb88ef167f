#include "kernel/custcache/customer_cache.h"

namespace qardoa::krn {

std::atomic<TkrnCustsCh*> kcusts{nullptr};

// pending: customer, key-holder and access-zone caches
std::int32_t TkrnCustsCh::Get_CustIdByNum(std::int32_t, std::int32_t) { return -1; }

// pending: customer, key-holder and access-zone caches
std::string TkrnCustsCh::Get_CustNumStrById(std::int32_t) { return {}; }

// pending: customer, key-holder and access-zone caches
std::int32_t TkrnCustsCh::Get_CustNumById(std::int32_t, std::int32_t&) { return -1; }

}  // namespace qardoa::krn
