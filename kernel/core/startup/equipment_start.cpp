#include "kernel/core/startup/equipment_start.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/core/kernel_settings.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/hardware_start.h"
#include "kernel/hardware/link_startup.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

namespace {

// The version check's failure, told apart from the walk's own exceptions.
struct TDeviceLibVersionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void QueueStartEvent(const std::string& Text) {
  KrnQueueLogEvent(-1, KrnAppObjId, 637, -1, 0x41000, -1, -1, Text, 0, 0);
  SendEVENTKERNEL(Text);
}

}  // namespace

bool Initdevices2(const TCfg& Settings, TDM_44* DM) {
  KrnBusyInitDevices = true;
  bool result = true;
  try {
    std::string text;
    if (!CheckRavixVersion(text)) {
      KrnLogInfo(text);
      throw TDeviceLibVersionError(text);
    }
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr) {
      const std::string thread = DM != nullptr ? DM->fOwnerThreadName : std::string();
      const Tabc computers = cache->Get_ObjectsIdsByType(152, thread);
      if (!computers.empty()) QueueStartEvent("Инициализация всего оборудования");
      for (const std::int32_t id : computers) {
        TKrnConfigTreeNodeRec2 node;
        if (!cache->Get_ObjectById2(id, &node, thread)) continue;
        KrnHwOwnBranch = id == KrnCompId.load() || !Settings.UseOnlyOwnHw();
        if (node.isActive > 0) InitDeviceBranch(id, DM);
      }
    }
    InitTcpProxy();
    InitIntellectLinks();
    InitSMP();
    InitEgtsServer();
    InitMorvikClient();
    InitDominationV2Client();
    if (cache != nullptr && !cache->Get_ObjectsIdsByTypeSubType(156, 34, {}).empty())
      QueueStartEvent("Инициализация серверов TCP(UDP) подключений");
    InitConnectionServers(DM, false);
  } catch (const TDeviceLibVersionError& E) {
    KrnLogError("Initdevices2", E.what());
    result = false;
  } catch (const std::exception& E) {
    KrnLogError("Initdevices2", E.what());
  }
  KrnBusyInitDevices = false;
  return result;
}

}  // namespace qardoa::krn
