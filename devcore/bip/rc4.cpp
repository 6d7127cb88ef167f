#include "devcore/bip/rc4.h"

#include <utility>

namespace qardoa::devcore::bip {

rc4::rc4(const uint8_t* key, std::size_t key_length) {
  for (std::size_t n = 0; n < s_.size(); ++n) s_[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (std::size_t n = 0; n < s_.size(); ++n) {
    j = static_cast<uint8_t>(j + s_[n] + key[n % key_length]);
    std::swap(s_[n], s_[j]);
  }
}

void rc4::apply(uint8_t* data, std::size_t length) {
  for (std::size_t n = 0; n < length; ++n) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    data[n] ^= s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }
}

}  // namespace qardoa::devcore::bip
