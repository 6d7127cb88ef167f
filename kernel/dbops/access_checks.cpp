#include "kernel/dbops/access_checks.h"

#include <exception>
#include <optional>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAccessLoopType = 162;
constexpr std::int32_t kAccessPanelType = 157;
constexpr std::int32_t kHolderKeyOwner = 1;

bool KeyUsable(const TKrnPersonKey& Key, TDateTime Now) {
  if (!Key.isActive) return false;
  if (Key.ValidStartDT != 0 && Now < Key.ValidStartDT) return false;
  return Key.ValidStopDT == 0 || Now <= Key.ValidStopDT;
}

std::optional<TKrnPersonKey> UsableKey(std::int32_t KeyId, TDateTime Now) {
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  TKrnPersonKey key{};
  if (keys == nullptr || KeyId <= 0 || !keys->Get_KeyById2(KeyId, key) || !KeyUsable(key, Now)) return std::nullopt;
  return key;
}

// The sanction of the zone for the code: granted when its keys are usable and the first
// belongs to a holder.
bool SanctionGrants(std::int32_t ZoneId, std::int64_t PinCode, std::int32_t& XoId, bool& IsEmergencyKey) {
  TkrnZoneXoKeyCache* sanctions = krnZoneXoKeyCache.load();
  if (sanctions == nullptr) return false;
  std::int32_t key1 = 0;
  std::int32_t key2 = 0;
  if (sanctions->Get_ResByIdZoneAndXOR_PIN(ZoneId, PinCode, key1, key2) < 0) return false;
  const TDateTime now = KrnNow();
  const std::optional<TKrnPersonKey> first = UsableKey(key1, now);
  if (!first) return false;
  std::optional<TKrnPersonKey> second;
  if (key2 > 0) {
    second = UsableKey(key2, now);
    if (!second) return false;
  }
  XoId = first->Id_Person;
  IsEmergencyKey = first->IsEmergencyKey == 1 || (second && second->IsEmergencyKey == 1);
  return XoId > 0;
}

}  // namespace

std::int32_t GetAZIdByReaderID(TDM_44& DM, std::int32_t ReaderId) {
  const std::int64_t zone = DM.xGetIntValueTemplateFunc(
      Format("select id from accesszones where readerid=%d", ReaderId), "GetAZIdByReaderID", "GetAZIdByReaderID");
  return zone < 0 ? -1 : static_cast<std::int32_t>(zone);
}

std::string GetAZLabelById(TDM_44& DM, std::int32_t Id) {
  try {
    return DM.xGetStringValueTemplateFunc(Format("select label from objects where id=%d", Id), "GetAZLabelById",
                                          "GetAZLabelById");
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".GetAZLabelById", E.what());
  }
  return {};
}

bool GetAzLabelAndId_ByReaderId(TDM_44& DM, std::int32_t ReaderId, std::int32_t& AzId, std::string& AzLabel) {
  AzId = -1;
  if (TkrnTzCache* zones = krnTzCache.load()) {
    AzId = zones->GetAccZone(ReaderId);
    if (AzId <= 0) return false;
    TkrnObjCh* cache = kc.load();
    AzLabel = cache != nullptr ? cache->Get_LabelByObjId(AzId) : std::string();
    return true;
  }
  TKrnQuery& q = DM.xROQuery;
  bool result = false;
  try {
    DM.StartTransaction(q);
    DM.Exec_Query(
        q, Format("select id, label from objects where id=(select id from accesszones where readerid=%d)", ReaderId),
        true, false);
    AzId = q.Eof() ? 0 : q.Field(0).AsInteger();
    AzLabel = q.Eof() ? std::string() : q.Field(1).AsString();
    DM.CommitTransaction(q);
    result = true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("GetAzLabelAndId_ByReaderId"), E.what());
    try {
      DM.CommitTransaction(q);
    } catch (const std::exception&) {
      DM.RollbackTransaction(q);
    }
  }
  return result;
}

bool xGetFirstXObyPIN(TDM_44& DM, std::int64_t PinCode, std::int32_t& XoId) {
  XoId = -1;
  try {
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    if (keys == nullptr) return false;
    const TDateTime now = KrnNow();
    for (const TKrnPersonKey& key : keys->Get_KeysByPIN2(PinCode)) {
      if (!KeyUsable(key, now)) continue;
      XoId = key.Id_Person;
      break;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetFirstXObyPIN"), E.what());
  }
  return XoId > 0;
}

bool xIsZoneAccessGranted(TDM_44& DM, std::int32_t OpId, std::int32_t& ZoneId, std::int64_t PinCode,
                          std::int32_t& XoId, std::int32_t& XoRights, bool& IsEmergencyKey) {
  XoId = -1;
  XoRights = -1;
  IsEmergencyKey = false;
  const std::int32_t given = ZoneId;
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    const Tabc children = cache->Get_ChildsIdsByObjID(OpId, false, DM.thrname);
    if (children.empty()) return false;
    if (ZoneId >= 1) return SanctionGrants(ZoneId, PinCode, XoId, IsEmergencyKey);
    if (OpId <= 0) return false;
    for (const std::int32_t child : children) {
      TKrnConfigTreeNodeRec2 node;
      if (!cache->Get_ObjectById2(child, &node, DM.thrname) || node.ZONE_ID == given) continue;
      ZoneId = node.ZONE_ID;
      if (SanctionGrants(ZoneId, PinCode, XoId, IsEmergencyKey)) return true;
      ZoneId = given;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xIsZoneAccessGranted"), E.what());
  }
  return false;
}

bool xIsZoneAccessGranted2(TDM_44& DM, TKrnMsgHandlerRec& MHR, std::int32_t& XoRights, bool& IsEmergencyKey,
                           bool DoScanAllZones) {
  bool granted = false;
  try {
    const std::int64_t code = MHR.PINCode;
    const std::int32_t holderNum = MHR.Cust_CurrentXoNum;
    // The record is packed: its fields go through locals.
    const auto byCode = [&](std::int32_t OpId, std::int32_t Zone) {
      std::int32_t xo = MHR.Cust_CurrentXoId;
      const bool ok = xIsZoneAccessGranted(DM, OpId, Zone, code, xo, XoRights, IsEmergencyKey);
      MHR.Cust_CurrentXoId = xo;
      if (ok) MHR.zoneId = Zone;
      return ok;
    };
    if (code != 0 || holderNum < 0) {
      granted = byCode(MHR.OP_id, MHR.zoneId);
    } else {
      XoRights = -1;
      MHR.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(DM, MHR.cust_id, holderNum);
      IsEmergencyKey = xCheckEmergencyKeyByXO(DM, MHR.Cust_CurrentXoId, MHR.zoneId);
      granted = MHR.Cust_CurrentXoId > 0;
    }
    TkrnObjCh* cache = kc.load();
    if (granted || !DoScanAllZones || (code == 0 && holderNum <= 0) || cache == nullptr) return granted;
    for (const std::int32_t id : cache->GetZorviIntZones(MHR.OP_id)) {
      TKrnConfigTreeNodeRec2 loop;
      if (!cache->Get_ObjectById2(id, &loop, DM.thrname)) continue;
      if (loop.objType != kAccessLoopType || !KrnObjIsActive(loop.isActive) || !IsStateBitInTable(loop.ObjSubtype, true))
        continue;
      if (code == 0) {
        MHR.Cust_CurrentXoId = xGetXo_IdByCustIdAndXo_Num(DM, loop.cust_id, holderNum);
        granted = MHR.Cust_CurrentXoId > 0;
      } else {
        granted = byCode(MHR.OP_id, loop.ZONE_ID);
      }
      if (granted) break;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xIsZoneAccessGranted2"), E.what());
  }
  return granted;
}

bool xCheckZoneXOKey(TDM_44& DM, std::int32_t CustId, std::int32_t, std::int64_t PinCode, std::int32_t& XoId) {
  XoId = -1;
  bool result = false;
  try {
    TkrnACustsXoCache* holders = krnACustsXoCache.load();
    if (holders == nullptr || krnPersonsKeysCache.load() == nullptr || PinCode == 0) return false;
    const TDateTime now = KrnNow();
    for (const TPersPL2& holder : holders->Get_XosByIdCust(CustId)) {
      for (const std::int32_t keyId : krnPersonsKeysCache.load()->Get_KeysById_XoAndOwnerType(holder.Id_Person,
                                                                                             kHolderKeyOwner)) {
        const std::optional<TKrnPersonKey> key = UsableKey(keyId, now);
        if (!key || key->PIN != PinCode) continue;
        // The walk goes on: the last holder with the code wins.
        result = true;
        XoId = holder.Id_Person;
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckZoneXOKey"), E.what());
  }
  return result;
}

bool xCheckPinCodeByTechnicsKey(TDM_44& DM, std::int32_t OpId, std::int64_t PinCode, std::int32_t& XoId,
                                std::int32_t& CustId) {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    TkrnCustsCh* cards = kcusts.load();
    std::int32_t technician = -1;
    std::int32_t id = OpId;
    // The climb is bounded: a cycle in the tree ends it.
    for (int depth = 0; depth < 64; ++depth) {
      TKrnConfigTreeNodeRec2 node;
      if (!cache->Get_ObjectById2(id, &node, DM.thrname) || node.objType != kAccessPanelType) break;
      CustId = node.cust_id;
      if (cards != nullptr) {
        const PKrnCustRec card = cards->Get_CustById(node.cust_id);
        technician = card != nullptr ? card->CustTechnicId : -1;
      }
      const bool module = IsDevSubtype700to722Plain(node.objType, node.ObjSubtype);
      const bool climb = (technician <= 0 && module) || (node.ObjSubtype >= 200 && node.ObjSubtype <= 251) ||
                         node.ObjSubtype == 4;
      if (!climb) break;
      id = node.parID;
    }
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    if (technician <= 0 || keys == nullptr) return false;
    const TDateTime now = KrnNow();
    for (const TKrnPersonKey& key : keys->Get_KeysByPIN2(PinCode)) {
      if (key.Id_Person != technician || !KeyUsable(key, now)) continue;
      XoId = technician;
      return true;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckPinCodeByTechnicsKey"), E.what());
  }
  return false;
}

bool xCheckEmergencyKeyByXO(TDM_44& DM, std::int32_t XoId, std::int32_t ZoneId) {
  try {
    TkrnZoneXoKeyCache* sanctions = krnZoneXoKeyCache.load();
    if (sanctions == nullptr) return false;
    const TDateTime now = KrnNow();
    const auto emergency = [&](std::int32_t KeyId) {
      const std::optional<TKrnPersonKey> key = UsableKey(KeyId, now);
      return key && key->IsEmergencyKey == 1;
    };
    for (const TZxk& s : sanctions->Get_ZoneXoKeyByIdZoneAndId_Xo(ZoneId, XoId)) {
      if (emergency(s.Id_Key) || (s.id_key2 > 0 && emergency(s.id_key2))) return true;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckEmergencyKeyByXO"), E.what());
  }
  return false;
}

}  // namespace qardoa::krn
