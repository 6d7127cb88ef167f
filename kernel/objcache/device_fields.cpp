#include "kernel/objcache/device_fields.h"

#include <cmath>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/code_functions.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/device_params.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kDfDeviceType = 157;
constexpr std::int32_t kDfTerminalType = 168;
constexpr std::int32_t kDfTerminalSubtype = 2;

template <class TResult, class TBody>
TResult DfGuarded(std::string_view Place, TResult NotFound, TBody Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(std::string(Place), e.what());
    return NotFound;
  }
}

// A thread that reads the store cannot wait for its own hold to end.
bool DfWriteRefused(std::string_view Place, std::int32_t ObjId) {
  if (!TObjReadGuard::ThreadReads()) return false;
  KrnLogError(std::string(Place), Format("Запись в кэш объектов во время чтения отклонена (Id=%d)", ObjId));
  return true;
}

// Minutes of local time ahead of UTC, from the two moments.
std::int16_t DfOffsetMinutes(TDateTime Local, TDateTime Utc) {
  return static_cast<std::int16_t>(std::lround((Local - Utc) * 24 * 60));
}

bool DfWriteRom(TKrnGPSSensorSettingLayoutB& Rom, std::uint16_t Code, std::int32_t Value,
                std::int16_t DtOffset, TDateTime DtUTC) {
  using H = THelperTypeObjROM;
  switch (H::GetType(Code)) {
    case torSim: {
      const std::int32_t sim = H::GetNumSim(Code);
      if (sim < 0 || sim > 1) return false;
      TKrnObjectRomBalanceRec& rec = Rom.arrObjectRom_Balance[static_cast<std::size_t>(sim)];
      rec.typeOP = static_cast<std::uint8_t>(H::GetTypeOP(Code));
      if (H::isBalance(Code)) {
        rec.balance = Value;
        rec.dtUTC = DtUTC;
        rec.dtOffset = DtOffset;
      } else if (H::isLimitBalance(Code)) {
        rec.limit = Value;
      } else if (H::isUseLimitBalance(Code)) {
        rec.useLimit = Value != 0 ? 1 : 0;
      }
      return true;
    }
    case torBatt: {
      TKrnObjectRomBattery& rec = Rom.ObjectRom_Battery;
      if (H::isBattery(Code)) {
        rec.typeVal = 1;
        rec.Value = Value;
        rec.dtUTC = DtUTC;
        rec.dtOffset = DtOffset;
      } else if (H::isLoLimitBattery(Code)) {
        rec.loLimit = Value;
      } else if (H::isHiLimitBattery(Code)) {
        rec.hiLimit = Value;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool TObjDeviceFields::Get_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t& tCode,
                                             std::int32_t& FW_version) {
  return DfGuarded("TkrnObjCh.Get_ZorviDeviceParams", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(DeviceId);
    if (node == nullptr) return false;
    const auto word = static_cast<std::uint32_t>(node->ObjInfo.BsConnectType);
    tCode = static_cast<std::int32_t>(word >> 16);
    FW_version = static_cast<std::int32_t>((word >> 8) & 0xFF);
    return true;
  });
}

bool TObjDeviceFields::Set_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t tCode,
                                             std::int32_t FW_version) {
  static constexpr std::string_view kPlace = "TkrnObjCh.Set_ZorviDeviceParams";
  if (DfWriteRefused(kPlace, DeviceId)) return false;
  return DfGuarded(kPlace, false, [&] {
    const SyncWriteGuard guard(fCache.Store().Lock());
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(DeviceId);
    if (node == nullptr) return false;
    const std::uint32_t word = ((static_cast<std::uint32_t>(tCode) & 0xFFFF) << 16) |
                               ((static_cast<std::uint32_t>(FW_version) & 0xFF) << 8);
    node->ObjInfo.BsConnectType = static_cast<std::int32_t>(word);
    return true;
  });
}

bool TObjDeviceFields::Get_Zorvi_ModulesParams(std::int32_t DeviceId, std::string& AParamList) {
  AParamList.clear();
  return DfGuarded("TkrnObjCh.Get_Zorvi_ModulesParams", false, [&] {
    std::string list;
    for (const std::int32_t id : fCache.Get_ChildsByTypeSubtype(DeviceId, kDfDeviceType, -1, false, "")) {
      const PKrnConfigTreeNodeRec2 module = fCache.Get_ObjectById(id, "");
      if (module == nullptr) continue;
      const std::int32_t flags =
          ModuleFlagsForType(NodeLoad(module->ObjSubtype), module->ObjInfo.LayoutA.ExtModuleAdr != 0);
      if (!list.empty()) list += ',';
      list += Format("{\"id\":%d,\"flags\":%d}", module->id, flags);
    }
    if (list.empty()) return false;
    AParamList = Format("{\"ModuleParams\":[%s]}", list);
    return true;
  });
}

bool TObjDeviceFields::SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value) {
  return DfGuarded("TkrnObjCh.SetObjectRomField(Now)", false, [&] {
    const TDateTime local = Now();
    std::uint16_t seconds = 0;
    const TDateTime utc = LocalToUTCTime(seconds, local);
    return SetObjectRomField(ObjId, code, Value, DfOffsetMinutes(local, utc), utc);
  });
}

bool TObjDeviceFields::SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value,
                                         std::int16_t dtOffset, TDateTime dtUTC) {
  return DfGuarded("TkrnObjCh.SetObjectRomField()", false, [&] {
    return SetObjectRomField(code, Value, dtOffset, fCache.Get_ObjectById(ObjId, ""), dtUTC);
  });
}

bool TObjDeviceFields::SetObjectRomField(std::uint16_t code, std::int32_t Value, std::int16_t dtOffset,
                                         PKrnConfigTreeNodeRec2 pObj, TDateTime dtUTC) {
  static constexpr std::string_view kPlace = "TkrnObjCh.SetObjectRomField(pObj)";
  if (pObj == nullptr) return false;
  if (DfWriteRefused(kPlace, NodeLoad(pObj->id))) return false;
  return DfGuarded(kPlace, false, [&] {
    // Under the write lock no reader sees a half-written balance.
    const SyncWriteGuard guard(fCache.Store().Lock());
    if (!IsDevWithInfoRequest(pObj->objType, pObj->ObjSubtype)) return false;
    return DfWriteRom(pObj->ObjInfo.GPSSensorSettings.LayoutB, code, Value, dtOffset, dtUTC);
  });
}

bool TObjDeviceFields::Get_TerminalCounters(std::int32_t TermId, std::int32_t& QueueCount,
                                            std::int32_t& SentCount) {
  return DfGuarded("TkrnObjCh.Get_TerminalCounters", false, [&] {
    const TObjReadGuard guard(fCache.Store());
    const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(TermId);
    if (node == nullptr || node->objType != kDfTerminalType || node->ObjSubtype != kDfTerminalSubtype) {
      return false;
    }
    QueueCount = node->ObjInfo.QueueCount;
    SentCount = node->ObjInfo.ProcessedCount;
    return true;
  });
}

}  // namespace qardoa::krn
