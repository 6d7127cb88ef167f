#include "kernel/dbops/catalogue_numbers.h"

#include <string>

#include "kernel/dbmodule/data_module.h"

namespace qardoa::krn {

namespace {

std::int32_t NextAfter(std::int64_t Highest) {
  return static_cast<std::int32_t>(Highest < 0 ? Highest : Highest + 1);
}

}  // namespace

// pending: Database operations: alarms, reactions and customers
std::int32_t xGetCatNextNumberForRoot(TDM_44& DM) {
  return NextAfter(DM.xGetIntValueTemplateFunc("select max(NCN) from objects where ParId = -1",
                                               "xGetCatNextNumberForRoot", "xGetCatNextNumberForRoot"));
}

// pending: Database operations: alarms, reactions and customers
std::int32_t xGetCatNextNumber(TDM_44& DM, std::int32_t NCNType) {
  return NextAfter(DM.xGetIntValueTemplateFunc(
      "select max(NCN) from objects where NCNType = " + std::to_string(NCNType), "xGetCatNextNumber",
      "xGetCatNextNumber"));
}

}  // namespace qardoa::krn
