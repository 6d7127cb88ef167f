#include "kernel/dbops/holder_lookups.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

bool xIsOurInterval(TDM_44& DM, TDateTime YourDate, const TTimeInterval& Interval) {
  try {
    const std::int32_t day =
        Interval.i_StatusHoliday > 0 ? Interval.i_StatusHoliday + 7 : DecodeDateTime(YourDate).DayOfWeek;
    if (day == 8) return Interval.i_IsHoliday1;
    if (day == 9) return Interval.i_IsHoliday2;
    return WeekdayFlag(Interval, day);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xIsOurInterval"), E.what());
  }
  return false;
}

std::int32_t xGetXo_IdByCustIdAndXo_Num(TDM_44& DM, std::int32_t CustId, std::int32_t XoNum) {
  try {
    TkrnACustsXoCache* holders = krnACustsXoCache.load();
    if (CustId < 0 || holders == nullptr) return -1;
    return holders->Get_IdXoByIdCustAndXoNum(CustId, XoNum);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(xGetXo_IdByCustIdAndXo_Num)", E.what());
  }
  return -1;
}

std::int32_t xGetXo_IdByCustIdAndXo_Num2(TDM_44&, std::int32_t CustId, std::int32_t XoNum, std::string& XoList) {
  XoList.clear();
  TkrnACustsXoCache* holders = krnACustsXoCache.load();
  if (CustId < 0 || holders == nullptr) return -1;
  TkrnPersonsCache* persons = kpersons.load();
  for (const TPersPL2& holder : holders->Get_XosByIdCust(CustId)) {
    const std::string name = persons != nullptr ? persons->Get_PersonFIO_Thrsafe(holder.Id_Person) : std::string();
    XoList += "  " + Format("№%d(XO_id=%d) \"%s\"", holder.XO_NUM, holder.Id_Person, name);
  }
  return holders->Get_IdXoByIdCustAndXoNum(CustId, XoNum);
}

std::int32_t xGetXO_ID(TDM_44& DM, std::int32_t OpId, std::int32_t ZoneId, std::int64_t PinCode) {
  // Only numbers are spliced; the code keeps all its 64 bits.
  const auto holderInZone = [&](std::int32_t Zone) {
    return static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(
        Format("select a.ID_XO from XO_keys a,ZONE_XO_key b where(a.XO_key=%d)and(a.id_key=b.id_key)and(b.id_zone=%d)",
               PinCode, Zone),
        "xGetXO_ID", "xGetXO_ID"));
  };
  if (ZoneId > 0) {
    const std::int32_t holder = holderInZone(ZoneId);
    return holder > 0 ? holder : -1;
  }
  TkrnObjCh* cache = kc.load();
  if (OpId <= 0 || cache == nullptr) return -1;
  std::int32_t tried = ZoneId;
  for (const std::int32_t child : cache->Get_ChildsIdsByObjID(OpId, false, DM.thrname)) {
    TKrnConfigTreeNodeRec2 node;
    if (!cache->Get_ObjectById2(child, &node, DM.thrname)) continue;
    if (node.ZONE_ID <= 0 || node.ZONE_ID == tried) continue;
    tried = node.ZONE_ID;
    const std::int32_t holder = holderInZone(tried);
    if (holder > 0) return holder;
  }
  return -1;
}

std::int32_t xGetOPidCardNumZoneIdByCardId(TDM_44& DM, std::int32_t CardId, std::int32_t& CardNum,
                                           std::int32_t&, std::int32_t& CardZoneNum) {
  try {
    TkrnCustsCh* custs = kcusts.load();
    if (CardId > 0 && custs != nullptr) CardNum = custs->Get_CustNumById(CardId, CardZoneNum);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetOPidCardNumZoneIdByCardId"), E.what());
  }
  return -1;
}

std::int32_t xGetCardNumByCardId(TDM_44& DM, std::int32_t CardId, std::int32_t& CardZoneNum) {
  if (CardId <= 0) return -1;
  try {
    std::int32_t number = -1;
    std::int32_t zone = 0;
    xGetOPidCardNumZoneIdByCardId(DM, CardId, number, zone, CardZoneNum);
    return number;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetCardNumByCardId"), E.what());
  }
  return -1;
}

namespace {

void CardText(TDM_44& DM, std::int32_t CardId, std::string& Text, const char* Sql, const char* Name,
              const char* Place) {
  Text.clear();
  try {
    if (CardId > 0) Text = DM.xGetStringValueTemplateFunc(Sql + std::to_string(CardId), Name, Name);
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + Place, E.what());
  }
}

}  // namespace

void xGetCustDescription(TDM_44& DM, std::int32_t CardId, std::string& Text) {
  CardText(DM, CardId, Text, "select custname from AnotherCust where ID_CUST=", "GetCustDescription",
           ".xGetCustDescription");
}

void xGetCustObjHardware(TDM_44& DM, std::int32_t CardId, std::string& Text) {
  CardText(DM, CardId, Text, "select OBJHARDWARE from AnotherCust_Ext where ID_CUST=", "GetCustObjHardware",
           ".xGetCustObjHardware");
}

bool xLoadPlanById(TDM_44& DM, std::int32_t PlanId, TKrnMemoryStream& Buffer) {
  Buffer.Bytes.clear();
  Buffer.Position = 0;
  TKrnQuery& q = DM.xROQuery3;
  bool result = false;
  try {
    DM.StartTransaction(q);
    DM.Exec_Query(q, Format("select PLAN2D from plans where id_plan = %d", PlanId), true, false);
    if (!q.Eof() && !q.Field(0).IsNull()) {
      const std::string blob = q.Field(0).AsBytes();
      Buffer.Bytes.assign(blob.begin(), blob.end());
      result = true;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xLoadPlanById"), E.what());
  }
  try {
    DM.CommitTransaction(q);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xLoadPlanById"), E.what());
  }
  return result;
}

bool xLoadPlanByCustId(TDM_44& DM, std::int32_t CustId, TKrnMemoryStream& Buffer) {
  // A card without a plan answers an empty stream, not what the caller's stream held.
  Buffer.Bytes.clear();
  Buffer.Position = 0;
  try {
    const std::int64_t plan = DM.xGetIntValueTemplateFunc(
        "select id_plan from plancusts where id_cust = " + std::to_string(CustId), "TDM_44.xLoadPlanByCustId",
        "TDM_44.xLoadPlanByCustId");
    if (plan > 0) return xLoadPlanById(DM, static_cast<std::int32_t>(plan), Buffer);
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".xLoadPlanByCustId", E.what());
  }
  return false;
}

}  // namespace qardoa::krn
