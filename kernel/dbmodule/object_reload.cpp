#include <string>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/xml_values.h"

namespace qardoa::krn {

// pending: Kernel database module: core and start-up load
std::int32_t TDM_44::xObjectModifyOrAdd(const std::string& ei, bool Modify, const std::string& PreviosFunction,
                                        bool instantUpd) {
  const std::int32_t id = GetValueFromXML(ei, "ID", -1);
  NotePendingCall("xObjectModifyOrAdd", {id, Modify ? 1 : 0, instantUpd ? 1 : 0}, PreviosFunction);
  return id;
}

}  // namespace qardoa::krn
