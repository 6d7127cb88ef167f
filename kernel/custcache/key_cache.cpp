#include "kernel/custcache/key_cache.h"

#include <memory>

namespace qardoa::krn {

std::atomic<TkrnPersonsKeysCache*> krnPersonsKeysCache{nullptr};

namespace {

std::unique_ptr<TkrnPersonsKeysCache>& OwnedKeysCache() {
  static std::unique_ptr<TkrnPersonsKeysCache> owned;
  return owned;
}

}  // namespace

// pending: customer, key-holder and access-zone caches
bool TkrnPersonsKeysCache::UpdKey(const TKrnPersonKey& Key, std::string_view) {
  const std::lock_guard guard(fCs);
  fKeys[Key.Id_Key] = Key;
  return true;
}

bool TkrnPersonsKeysCache::Get_KeyById(std::int32_t Id_Key, TKrnPersonKey& Key) {
  const std::lock_guard guard(fCs);
  const auto found = fKeys.find(Id_Key);
  if (found == fKeys.end()) return false;
  Key = found->second;
  return true;
}

std::int32_t TkrnPersonsKeysCache::Count() {
  const std::lock_guard guard(fCs);
  return static_cast<std::int32_t>(fKeys.size());
}

void InitKrnPersonsKeysCache(std::int32_t) {
  auto& owned = OwnedKeysCache();
  if (owned) return;
  owned = std::make_unique<TkrnPersonsKeysCache>();
  krnPersonsKeysCache.store(owned.get());
}

void DisposeKrnPersonsKeysCache() {
  krnPersonsKeysCache.store(nullptr);
  OwnedKeysCache().reset();
}

}  // namespace qardoa::krn
