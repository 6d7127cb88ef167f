#include "helpers/qrdaux/elog_hash.h"

#include <openssl/evp.h>

#include "framework/base/exceptions.h"

namespace qardoa::helpers {

const ElogHash& ElogHash::Instance() {
  static const ElogHash instance;
  return instance;
}

ElogHash::Digest ElogHash::calc(std::string_view Bytes) const {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(Bytes.data(), Bytes.size(), digest.data(), &size, EVP_sha1(), nullptr) != 1 ||
      size != digest.size())
    throw Exception("SHA-1 digest failed");
  return digest;
}

}  // namespace qardoa::helpers
