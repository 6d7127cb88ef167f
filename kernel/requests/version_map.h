// The protocol version per packet type that a web client negotiated on its link. The
// handler thread replaces the whole map while sending threads read it: the map is shared
// and swapped atomically, so a reader never meets a freed map.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace qardoa::krn {

using TVersionMapData = std::map<std::int16_t, std::uint8_t>;

class TVersionMap {
 public:
  // SetVermap: the given map replaces the current one (none clears it).
  void SetVermap(std::shared_ptr<const TVersionMapData> Map) noexcept { fMap.store(std::move(Map)); }
  // getVersionWrite: the negotiated version of the packet type; 0 without a map or entry.
  std::uint8_t getVersionWrite(std::int16_t pktype) const noexcept;

 private:
  std::atomic<std::shared_ptr<const TVersionMapData>> fMap;
};

}  // namespace qardoa::krn
