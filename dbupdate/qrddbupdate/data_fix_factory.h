// The data-fix registry: makes the fix that an update script names by its key.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "dbupdate/qrddbupdate/data_fix_product.h"

namespace qardoa::dbup {

using TFixMaker = std::unique_ptr<TAbstractProduct> (*)(const TFixInputs& Inputs);

struct TFixKey {
  const char* Key;
  TFixMaker Make;
};

// Keys a test build appends behind the registry's own; none in the shipped library.
std::span<const TFixKey> AdditionalFixKeys() noexcept;

class TFactory {
 public:
  explicit TFactory(const TFixInputs& Inputs) : fIn(Inputs) {}

  // A new fix for a key (exact comparison), none for an unknown key or when making it
  // failed; both are logged.
  std::unique_ptr<TAbstractProduct> getObject(const std::string& aName);
  // The registry's own keys, in the order they are compared.
  static std::span<const TFixKey> Keys() noexcept;

 private:
  TFixInputs fIn;
};

}  // namespace qardoa::dbup
