// The shipped library knows only the registry's own keys.
#include "dbupdate/qrddbupdate/data_fix_factory.h"

namespace qardoa::dbup {

std::span<const TFixKey> AdditionalFixKeys() noexcept { return {}; }

}  // namespace qardoa::dbup
