// The access decision for a key presented at a reader.
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "kernel/commands/command_builder.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/time_zone_checks.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAllowPassCommand = 111;
constexpr std::uint32_t kPassDecisionClass = 0x4000;
constexpr std::uint32_t kCarCardClass = 0x80000000;

// An inactive key still opens a Vekra panel unless it is an emergency key or of kind 2, 4
// or 6; it is then given the "always" time zone.
bool VekraAdmitsInactiveKey(const TKrnPersonKey& Key, const TKrnMsgHandlerRec& MHR) {
  return isVekraA(MHR.OPType, MHR.OPSubtype) && !Key.isActive && Key.IsEmergencyKey == 0 &&
         Key.KEY_TYPE != 2 && Key.KEY_TYPE != 4 && Key.KEY_TYPE != 6;
}

// The first time zone of the key's level for the access zone that holds Moment; -1 when
// none does or the levels are unknown.
std::int32_t PassTimeZone(const TKrnPersonKey& Key, std::int32_t AzId, TDM_44& DM, TDateTime Moment) {
  TkrnTzCache* levels = krnTzCache.load();
  if (!levels) return -1;
  std::vector<TAzTzPair> zones;
  if (!levels->GetAccLevelByIdAndAzId(Key.id_level, AzId, zones, true)) return -1;
  const std::int32_t never = KrnTzNeverId.load();
  for (const TAzTzPair& pair : zones) {
    if (pair.IdTz == never) continue;
    if (!xCheckTimeZone(DM, pair.IdTz, false, Moment)) return pair.IdTz;
  }
  return -1;
}

bool AntiPassbackRefuses(const TKrnPersonKey& Key, std::int32_t AzId, TDM_44& DM) {
  if (!Key.APB || Key.Curr_Zone_id != AzId) return false;
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 zone = cache ? cache->Get_ObjectById(AzId, DM.thrname) : nullptr;
  return zone && zone->APB > 0;
}

}  // namespace

bool IsPassAdmitted(const TKrnPersonKey& Key, TKrnMsgHandlerRec& MHR, TDM_44& DM, std::int32_t AzId,
                    std::int32_t XoId, std::int32_t CustId, std::int32_t& EventCode,
                    TDateTime& PassTime, std::int32_t UserId, std::uint32_t EvClass,
                    std::string& Text) {
  bool result = false;
  Text.clear();
  try {
    const TDateTime now = Now();
    const std::int32_t object = MHR.SlaveId >= 0 ? MHR.SlaveId : MHR.OP_id;
    const std::string keyText =
        KrnShowPinInEvent.load() ? Format("%.8X", static_cast<std::uint32_t>(MHR.PINCode)) : "";
    const auto writeEvent = [&](std::int32_t Code) {
      EventCode = Code;
      if (XoId > 0)
        DM.xLogEvent(object, UserId, Code, -1, EvClass | kPassDecisionClass, MHR.cust_id, XoId,
                     keyText);
      else
        DM.xLogEvent(object, UserId, Code, -1, EvClass | kCarCardClass | kPassDecisionClass, CustId,
                     -1, keyText);
    };
    const auto refuse = [&](std::int32_t Code, std::string Reason) {
      writeEvent(Code);
      PassTime = now;
      Text = std::move(Reason);
    };

    if (XoId <= 0 && CustId <= 0) {
      EventCode = 6;
      DM.xLogEvent(object, KrnAppObjId.load(), 6, -1, kPassDecisionClass, MHR.cust_id, -1, keyText);
      Text = "Не найден владелец ключа";
    } else {
      std::int32_t level = -1;
      bool decided = false;
      const bool valid = Key.isActive && Key.ValidStartDT <= now && now <= Key.ValidStopDT;
      if (!valid) {
        if (VekraAdmitsInactiveKey(Key, MHR)) {
          level = KrnTzAlwaysId.load();
        } else {
          const std::int32_t code = !Key.isActive               ? 7
                                    : now < Key.ValidStartDT ? 9
                                    : now > Key.ValidStopDT  ? 8
                                                             : MHR.EventCode;
          refuse(code, KrnEventCodeToStr(code));
          decided = true;
        }
      }
      if (!decided && AntiPassbackRefuses(Key, AzId, DM)) {
        refuse(3, KrnEventCodeToStr(MHR.EventCode));
        decided = true;
      }
      if (!decided) {
        const std::int32_t zoneLevel = PassTimeZone(Key, AzId, DM, now);
        if (zoneLevel > 0) level = zoneLevel;
        if (level > 0) {
          const std::int32_t param = isVekraA3(MHR.OPType, MHR.OPSubtype) ? MHR.SlaveNum : 0;
          KrnBuildAndRunCommand(MHR.cust_id, MHR.OP_id, kAllowPassCommand, DM, param);
          result = true;
          Text = "Проход разрешён";
        } else {
          refuse(2, "Вне временной зоны");
        }
      }
    }
    if (!result) Text = Text.empty() ? "Проход запрещён" : "Проход запрещён - " + Text;
  } catch (const std::exception& e) {
    KrnLogError("IsPassAdmitted->", e.what());
  }
  return result;
}

}  // namespace qardoa::krn
