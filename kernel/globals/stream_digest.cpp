#include "kernel/globals/stream_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qardoa::krn {

std::string StreamSHA1Text(std::span<const std::uint8_t> Bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(Bytes.data(), Bytes.size(), md, &n, EVP_sha1(), nullptr) != 1 || n != 20)
    throw std::runtime_error("SHA-1 failed");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < n; ++i) {
    if (i > 0 && i % 4 == 0) text += ' ';
    text += kHex[md[i] >> 4];
    text += kHex[md[i] & 0x0F];
  }
  return text;
}

}  // namespace qardoa::krn
