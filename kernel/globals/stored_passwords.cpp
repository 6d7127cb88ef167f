#include "kernel/globals/stored_passwords.h"

namespace qardoa::krn {

std::string HexStrToRawStr(std::string_view Text) { return DecodeUserPass(std::string(Text)); }

std::string DecodeUserPassBytes(std::span<const std::uint8_t> Bytes) {
  return DecodeUserPass(std::string(Bytes.begin(), Bytes.end()));
}

bool NoOpAnswerFalse() noexcept { return false; }

}  // namespace qardoa::krn
