// Base64 (the standard alphabet, "=" padding) of a text's bytes, for texts that must pass
// through XML unchanged whatever characters they hold.
#pragma once

#include <string>
#include <string_view>

namespace qardoa::krn {

std::string Base64EncodeStr(std::string_view Text);

}  // namespace qardoa::krn
