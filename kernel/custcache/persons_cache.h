// The key-holder (person) cache.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qardoa::krn {

class TkrnPersonsCache {
 public:
  virtual ~TkrnPersonsCache() = default;

  // The person's full name; empty when unknown.
  virtual std::string Get_PersonFIO(std::int32_t PersonId);
};

// The cache; null while the kernel starts.
extern std::atomic<TkrnPersonsCache*> kpersons;

}  // namespace qardoa::krn
