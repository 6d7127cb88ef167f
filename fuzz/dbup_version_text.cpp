// The update library's readers of version texts (program versions, "[version:" tags of
// update scripts, VERSION_INFO values), and the query built from a version text.
// Invariants: no reader raises; equal versions compare equal in every mode that says so;
// a version written as text reads back the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "dbupdate/qrddbupdate/update_lists.h"
#include "dbupdate/qrddbupdate/version_text.h"
#include "fuzz/fuzz_support.h"

using qardoa::fuzz::Check;
namespace dbup = qardoa::dbup;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  const dbup::TVersion a = dbup::VersionStringToTVersion(text);
  const dbup::TVersion b = dbup::strToVersion(text);
  for (const dbup::TVersion& v : {a, b}) {
    Check(dbup::CompareVersion(v, v, 2) && dbup::CompareVersion(v, v, 3) &&
              dbup::CompareVersion(v, v, 4) && !dbup::CompareVersion(v, v, 0) &&
              !dbup::CompareVersion(v, v, 1),
          "a version unequal to itself");
    if (v.FMajor >= 0 && v.FMinor >= 0 && v.FRelease >= 0) {
      const dbup::TVersion back = dbup::strToVersion(dbup::VersionToVStr(v));
      Check(dbup::CompareVersion(back, v, 2), "a version text that reads back otherwise");
    }
  }
  (void)dbup::CompareVersion(a, b, static_cast<std::int32_t>(Size % 7));
  (void)dbup::BuildVersionInfoQuery(true, text);
  return 0;
}
