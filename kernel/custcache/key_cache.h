// The key cache: every key of every key holder by its id.
// pending: customer, key-holder and access-zone caches
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TkrnPersonsKeysCache {
 public:
  // Stores the key, replacing the key of the same id.
  bool UpdKey(const TKrnPersonKey& Key, std::string_view ThreadName);
  // A copy of the key; false when it is not cached.
  bool Get_KeyById(std::int32_t Id_Key, TKrnPersonKey& Key);
  std::int32_t Count();

 private:
  std::mutex fCs;
  std::map<std::int32_t, TKrnPersonKey> fKeys;
};

// The one instance; null while absent, and callers then skip it.
extern std::atomic<TkrnPersonsKeysCache*> krnPersonsKeysCache;

void InitKrnPersonsKeysCache(std::int32_t CacheKeysStartVol);
void DisposeKrnPersonsKeysCache();

}  // namespace qardoa::krn
