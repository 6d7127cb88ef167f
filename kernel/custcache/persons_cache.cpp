#include "kernel/custcache/persons_cache.h"

namespace qardoa::krn {

std::atomic<TkrnPersonsCache*> kpersons{nullptr};

// pending: customer, key-holder and access-zone caches
std::string TkrnPersonsCache::Get_PersonFIO(std::int32_t) { return {}; }

}  // namespace qardoa::krn
