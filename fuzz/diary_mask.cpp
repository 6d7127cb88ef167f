// The availability mask a workstation or web client sends with a maintenance request.
// Invariants: every call ends; a mask that passes starts with "Date: " or "Time: from ",
// and passes again unchanged; a mask that fails is left as it was.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/maintenance_diary.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static krn::TDM_44 dm{"", "", "", "fuzz"};
  const std::string given(reinterpret_cast<const char*>(Data), Size);
  std::string mask = given;
  if (!krn::checkMask_Date_Time(dm, mask)) {
    Check(mask == given, "a failed mask was changed");
    return 0;
  }
  Check(mask.rfind("Date: ", 0) == 0 || mask.rfind("Time: from ", 0) == 0, "normalised mask of another form");
  std::string again = mask;
  Check(krn::checkMask_Date_Time(dm, again) && again == mask, "normalised mask not stable");
  return 0;
}
