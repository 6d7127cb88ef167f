#include "kernel/hardware/controller_loading.h"

#include <array>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kThread = "krn_Hw";

// The communication module above a controller, when it is one of the tracker kind.
PKrnConfigTreeNodeRec2 ControllerModule(TkrnObjCh& Cache, std::int32_t Id) {
  PKrnConfigTreeNodeRec2 m = Cache.Get_ForerunnerByType(Id, 164, kThread);
  for (const std::int32_t sub : {7, 10, 14})
    if (m == nullptr) m = Cache.Get_ForerunnerByTypeSubtype(Id, 159, sub, kThread);
  if (m == nullptr || m->id <= 0 || !IsTrackerSubtype8to14(m->objType, m->ObjSubtype)) return nullptr;
  return m;
}

bool QueueMixorCmd(TMixorMsgHandler& Mixor, std::int32_t ModuleId, std::int32_t Id, std::int32_t Cmd,
                   std::int32_t Param, std::int32_t Value) {
  return Mixor.AddMixorCmd(ModuleId, Id, Cmd, Param, Value, "", 0, 0, 0, 0);
}

// Parameter number and value of the access-control parameter set, in sending order.
std::array<std::pair<std::int32_t, std::uint8_t>, 21> SkdParameters(const TKrnSKDControllerSettings& S) {
  return {{{0, S.Ack_TimeOut},
           {1, S.Sensor1_TimeOut},
           {2, S.Sensor2_TimeOut},
           {3, S.Key_TimeOut},
           {4, S.Open_Door_TimeOut},
           {5, S.Close_Door_TimeOut},
           {6, S.Message_Break_TimeOut},
           {7, S.Signal_Length},
           {8, S.Process_Query_Mode},
           {9, S.Object_Type},
           {10, S.Key_Type},
           {11, S.Network_TimeOut},
           {12, S.Turniket_Error_TimeOut},
           {13, S.BarrierSensorTimeOut1},
           {14, S.BarrierSensorTimeOut2},
           {15, S.Key_Length},
           {16, S.ManualModeTimeOut},
           {17, S.AccessDenideTimeOut},
           {18, S.SecondKeyTimeOut},
           {22, S.Net_Mode},
           {23, S.Yellow_Timeout}}};
}

}  // namespace

bool InitQardoSKD(std::int32_t Id, TDM_44* DM) {
  return KrnGuarded("krn_Hw.InitQardoSKD", false, [&] {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr || DM == nullptr) return false;
    const PKrnConfigTreeNodeRec2 module = ControllerModule(*cache, Id);
    const PKrnConfigTreeNodeRec2 owner = cache->Get_ForerunnerByType(Id, 159, kThread);
    if (module == nullptr || owner == nullptr) return false;
    const std::int32_t moduleId = module->id;
    const TKrnSKDControllerSettings settings = owner->ObjInfo.SKDControllerSettings;
    DM->xLogEvent(Id, KrnAppObjId.load(), 168, -1, 0x41000, -1, -1, "Старт инициализации");
    TMixorMsgHandler* mixor = MixorMsgHandler.load();
    if (mixor == nullptr) return false;
    for (const auto& [param, value] : SkdParameters(settings)) QueueMixorCmd(*mixor, moduleId, Id, 260, param, value);
    KrnSleep(300);
    DM->xLogEvent(Id, KrnAppObjId.load(), 168, -1, 0x41000, -1, -1, "Инициализация выполнена");
    return true;
  });
}

void GetStatusControllerSKD(std::int32_t Id, TDM_44*) {
  KrnGuarded("krn_Hw.GetStatusControllerSKD", 0, [&] {
    TkrnObjCh* cache = kc.load();
    TMixorMsgHandler* mixor = MixorMsgHandler.load();
    if (cache == nullptr || mixor == nullptr) return 0;
    const PKrnConfigTreeNodeRec2 module = ControllerModule(*cache, Id);
    if (module != nullptr) QueueMixorCmd(*mixor, module->id, Id, 229, -1, -1);
    return 0;
  });
}

void LoadControllerStep1(std::int32_t ModuleId, std::int32_t ControllerId, std::uint64_t Link, TDM_44* DM,
                         std::int32_t XOId) {
  KrnGuarded("krn_Hw.LoadControllerStep1", 0, [&] {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr || DM == nullptr) return 0;
    TKrnConfigTreeNodeRec2 module{};
    if (!cache->Get_ObjectById2(ModuleId, &module, kThread) || module.id != ModuleId ||
        !IsTrackerSubtype8to14(module.objType, module.ObjSubtype))
      return 0;
    std::int32_t c = ControllerId;
    TKrnConfigTreeNodeRec2 node{};
    if (cache->Get_ObjectById2(c, &node, kThread) && node.id == c && node.objType != 159) c = node.parID;
    const PKrnConfigTreeNodeRec2 top = cache->Get_ForerunnerByTypeFirst(c, 159, kThread);
    const std::int32_t ev = top != nullptr ? top->id : c;
    DM->xLogEvent(ev, KrnAppObjId.load(), 735, -1, 0x40000, -1, XOId, "Загрузка контроллера");
    SendDeviceParamStuffToClients(ev, 0, "Загрузка контроллера", false, "Команда отправлена", false);
    if (TMixorMsgHandler* mixor = MixorMsgHandler.load(); mixor != nullptr) {
      QueueMixorCmd(*mixor, ModuleId, c, 260, 79, 0);
      QueueMixorCmd(*mixor, ModuleId, c, 228, -1, -1);
    }
    TCockedEventHandler* awaited = KrnCockedEvents.load();
    if (awaited == nullptr) return 0;
    TKrnEventHandlerRec rec{};
    rec.aeEventCode = 800;
    rec.DevId = c;
    rec.OP_id = c;
    rec.PC_id = ModuleId;
    rec.OK_id = 0;
    rec.Link = Link;
    rec.FireDT = KrnNow() + 3.0 / (24 * 60);
    awaited->AddCockedEvent(rec, 180, 1, false);
    return 0;
  });
}

void LoadControllerStep1(std::int32_t Id, std::int32_t Mode, std::int32_t ParamNo, std::int32_t ReadValue,
                         std::int32_t WriteValue, TDM_44* DM) {
  KrnGuarded("krn_Hw.LoadControllerStep1", 0, [&] {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (cache == nullptr || DM == nullptr || !cache->Get_ObjectById2(Id, &node, kThread) || node.id != Id) return 0;
    if (Mode == 0)
      DM->xLogEvent(Id, KrnAppObjId.load(), 160, -1, 0x100000, node.cust_id, -1, "№=" + std::to_string(ParamNo));
    else if (Mode == 2)
      DM->xLogEvent(Id, KrnAppObjId.load(), 161, -1, 0x100000, node.cust_id, -1,
                    "№" + std::to_string(ParamNo) + "=" + std::to_string(WriteValue));
    TMixorMsgHandler* mixor = MixorMsgHandler.load();
    const PKrnConfigTreeNodeRec2 module = ControllerModule(*cache, Id);
    if (mixor == nullptr || module == nullptr) return 0;
    if (Mode == 0 && node.objType == 159 && (node.ObjSubtype == 6 || node.ObjSubtype == 15))
      QueueMixorCmd(*mixor, module->id, Id, 261, ParamNo, ReadValue);
    else if (Mode == 0)
      QueueMixorCmd(*mixor, module->id, Id, 264, ParamNo, -1);
    else if (Mode == 2)
      QueueMixorCmd(*mixor, module->id, Id, 260, ParamNo, WriteValue);
    return 0;
  });
}

}  // namespace qardoa::krn
