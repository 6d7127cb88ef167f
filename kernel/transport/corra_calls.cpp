#include "kernel/transport/corra_calls.h"

#include <cstddef>

namespace qardoa::krn {

static_assert(sizeof(TCorraLibLinkInfo) == CORRA_LINK_INFO_SIZE);
static_assert(offsetof(TCorraLibLinkInfo, Address) == CORRA_LINK_INFO_ADDR_OFFSET);
static_assert(offsetof(TCorraLibLinkInfo, Port) == CORRA_LINK_INFO_PORT_OFFSET);

TCorraCalls& KrnCorraCalls() noexcept {
  static TCorraCalls calls;
  return calls;
}

namespace corra_lib {

std::int32_t GetLinkInfo(std::uint64_t Link, TCorraLibLinkInfo& Info) {
  return KrnCorraCalls().GetLinkInfo.load()(Link, &Info);
}

}  // namespace corra_lib
}  // namespace qardoa::krn
