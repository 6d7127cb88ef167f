#include "kernel/hardware/hardware_logs.h"

#include <exception>

#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

void HW_WriteLogs(std::int32_t ObjId, std::int32_t EventCode, std::int32_t EventClass,
                  const std::string& Text) {
  if (KrnStopping) return;
  try {
    KrnQueueLogEvent(ObjId, KrnAppObjId, EventCode, -1, EventClass | 0x40000, -1, -1, Text, 0, 0);
    std::string label = "(devid=" + std::to_string(ObjId) + ")";
    TKrnConfigTreeNodeRec2 node;
    if (TkrnObjCh* cache = kc.load(); cache != nullptr && cache->Get_ObjectById2(ObjId, &node, {}))
      label = node.GetLABEL_();
    if (KrnIsWorking) SendEVENTKERNEL(Text + " " + label);
    KrnLogInfo(Text + "\"" + label + "\".");
  } catch (const std::exception& E) {
    KrnLogError("HW_WriteLogs", E.what());
  }
}

}  // namespace qardoa::krn
