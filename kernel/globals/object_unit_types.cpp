#include "kernel/globals/object_unit_types.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: kernel base
std::string KrnSlaveTypeToStr(std::int32_t SlaveType) {
  switch (SlaveType) {
    case 1: return "охранный";
    case 2: return "транзитный";
    case 3: return "ИУ";
    default: return std::to_string(SlaveType);
  }
}

// pending: kernel base
bool KrnObjDevTypeCheck(std::int32_t UTSubtype, std::int32_t TypeCode, std::int32_t OPSubtype, std::string& Name) {
  NotePendingCall("KrnObjDevTypeCheck", {UTSubtype, TypeCode, OPSubtype});
  const TPendingAnswer answer = PendingAnswer("KrnObjDevTypeCheck", 1);
  Name = answer.Text;
  return answer.Value != 0;
}

}  // namespace qardoa::krn
