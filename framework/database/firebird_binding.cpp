#include "framework/database/firebird_binding.h"

#include <firebird/Interface.h>

#include <mutex>

#include "framework/database/firebird_client.h"

namespace qardoa {

Firebird::IMaster* FirebirdMaster() {
  static Firebird::IMaster* const Master = Firebird::fb_get_master_interface();
  return Master;
}

Firebird::IProvider* FirebirdProvider() {
  // Kept, never released: the client's plugins must outlive every attachment of the process.
  static Firebird::IProvider* const Provider = FirebirdMaster()->getDispatcher();
  return Provider;
}

void EnsureFirebirdBinding() { FirebirdProvider(); }

}  // namespace qardoa
