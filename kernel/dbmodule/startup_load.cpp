// The start-up load of the data module. The loads themselves come with the database
// module's start-up load; until then each answers success and loads nothing.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: kernel database module start-up load
bool TDM_44::xGetSecurityParams() { return true; }
#define KRN_STARTUP_CACHE_LOAD_BODY(Name) \
  bool TDM_44::Name(const std::string&) { return true; }
// pending: kernel database module start-up load
KRN_STARTUP_CACHE_LOADS(KRN_STARTUP_CACHE_LOAD_BODY, KRN_STARTUP_LOAD_NONE)
#undef KRN_STARTUP_CACHE_LOAD_BODY
// pending: kernel database module start-up load
bool TDM_44::xConvertDB2Files(const std::string&) { return true; }
// pending: kernel database module start-up load
void TDM_44::xVerifyEventsGen(const std::string& PreviosFunction) {
  try {
    xVerifyEventsGen(0U);
  } catch (const std::exception& E) {
    LogChainError("xVerifyEventsGen", E, PreviosFunction);
  }
}

// pending: kernel database module start-up load
void TDM_44::ReadImportParams(const std::string&) {}
// pending: kernel database module start-up load
void TDM_44::xCalcSHA1ForPhotoXO(const std::string&) {}
// pending: kernel database module start-up load
void TDM_44::FillCacheCarsByOperators(const std::string&) {}

}  // namespace qardoa::krn
