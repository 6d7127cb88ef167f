#include "kernel/requests/version_map.h"

namespace qardoa::krn {

std::uint8_t TVersionMap::getVersionWrite(std::int16_t pktype) const noexcept {
  const std::shared_ptr<const TVersionMapData> map = fMap.load();
  if (!map) return 0;
  const auto found = map->find(pktype);
  return found == map->end() ? 0 : found->second;
}

}  // namespace qardoa::krn
