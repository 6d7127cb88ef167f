#include "kernel/dbops/alarm_records.h"


#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/links/alarm_export.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/small_tables.h"

namespace qardoa::krn {
namespace {

constexpr std::uint32_t kRecInternalEventMsgId = 0x0BADDEAD;
constexpr std::uint32_t kRecDroppedAlarmMark = 0xAA63;
constexpr std::int32_t kRecMaxPot = 31;

TkrnLocalAlarmTable& RecAlarms() {
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (table == nullptr) throw std::runtime_error("нет таблицы тревог");
  return *table;
}

std::string RecPlace(const TDM_44& DM, std::string_view Name) {
  return DM.ThreadPlace(Name);
}

std::string Quoted(std::int32_t Code) { return "\"" + KrnEventCodeToStr(Code) + "\""; }

void AlaLog(const std::string& Line) {
  if (KrnLogAlarm.load(std::memory_order_relaxed)) WriteAlarmsLog(Line);
}

bool IsTagged(const TAlarmRec& A) {
  return (A.AlarmFact & kAlarmFactTagged) != 0 && ((A.AlarmFact >> 16) & 0xFF) != 0;
}

void Distribute(const TAlarmRec& A) {
  if (TKrnAlarmsHandler* handler = KrnAlarmsHandler()) handler->AddAlarmToList(A);
}

void QueueInsert(const TAlarmRec& A) {
  KrnQueueQuery(Format(
      "insert into alarms(OBJID,CUSTID,ALARMDATE,ALARMFACT,ALARMSTATUS,ID,MSGID,ID_GLASS,"
      "OPERACTIONID) values(%d,%d,'%s',%d,%d,%d,%d,%d,%d)",
      A.ObjId, A.CustId, DateTimeToLogStr(A.AlarmDate).c_str(), A.AlarmFact, A.AlarmStatus,
      static_cast<std::int32_t>(A.id), A.MsgId, A.id_Glass,
      static_cast<std::int32_t>(A.OperActionId)));
}

void AddAndQueue(const TAlarmRec& A) {
  if (!RecAlarms().AddAlarm(A)) return;
  Distribute(A);
  QueueInsert(A);
}

TAlarmRec NewRecord(std::int32_t objid, std::int32_t custId, std::uint32_t alarmId,
                    std::int32_t GlassId, std::int32_t MsgId, std::int32_t StatusCode) {
  TAlarmRec r{};
  r.id = alarmId;
  r.id_Glass = GlassId;
  r.ObjId = objid;
  r.CustId = custId;
  r.AlarmDate = KrnNow();
  r.AlarmStatus = StatusCode;
  r.MsgId = MsgId < 1 ? static_cast<std::int32_t>(kRecInternalEventMsgId) : MsgId;
  return r;
}

bool InTestMode(std::int32_t objid, std::int32_t custId) {
  TkrnObjCh* objects = kc.load();
  return objects != nullptr && objects->Get_IsInTestMode(objid, custId);
}

// The alarms that stand for the card or device, filed by pot; the later of two in one
// pot counts.
using TPotAlarms = std::array<std::optional<TAlarmRec>, kRecMaxPot + 1>;

// Removes Ids one by one and logs the group line first.
void RemoveEach(TDM_44& DM, const Tabu& Ids, bool DoReport) {
  for (const std::uint32_t id : Ids) xRemoveAlarm(DM, false, id, DoReport, 0, 0, false);
}

// The pot rules: which alarms the new record replaces, where it lands and whether it is
// added at all.
class TPotRules {
 public:
  TPotRules(TDM_44& DM, TAlarmRec& Rec, const TPotAlarms& E, bool UpdateOnly, bool DropFailure)
      : fDM(DM), fRec(Rec), fE(E), fUpdateOnly(UpdateOnly), fDropFailure(DropFailure) {}

  bool Apply(std::int32_t GivenPot) {
    switch (fRec.id_Glass) {
      case 1: Pot1(); break;
      case 2: Pot2(false); break;
      case 3: Pot3(); break;
      case 4: Pot4(); break;
      case 5: case 6: case 7: case 9: case 13: case 14:
        if (Has(fRec.id_Glass)) Replace(fRec.id_Glass);
        break;
      case 8:
        if (Has(8)) {
          Replace(8);
          if (fE[8]->ObjId > 0) fRec.ObjId = fE[8]->ObjId;
        }
        break;
      case 10:
        if (GivenPot == 2) Pot2(true);
        else if (GivenPot == 3) Pot10From3();
        else if (Has(10)) TakeAndReplace(10);
        break;
      default: fAdd = false; break;
    }
    return fAdd;
  }

 private:
  bool Has(std::int32_t Pot) const { return fE[Pot].has_value(); }
  void Replace(std::int32_t Pot) { xRemoveAlarm(fDM, fAdd, fE[Pot]->id, false, 0, 0, false); }
  void TakeAndReplace(std::int32_t Pot) {
    if (fRec.ObjId < 1) fRec.ObjId = fE[Pot]->ObjId;
    Replace(Pot);
  }
  bool FailureKeep() const { return parLineFailToOperativeGlass.load(); }

  void Pot1() {
    if (Has(1)) Replace(1);
    for (const std::int32_t pot : {2, 4}) {
      if (!Has(pot)) continue;
      fRec.id_Glass = pot;
      fRec.AlarmStatus = fE[pot]->AlarmStatus;
      Replace(pot);
      return;
    }
  }
  void Pot2(bool InTest) {
    fAdd = !fUpdateOnly || Has(1) || Has(2) || Has(4) || (InTest && Has(10));
    if (Has(1)) Replace(1);
    if (Has(2)) {
      TakeAndReplace(2);
    } else if (Has(4)) {
      if ((fE[4]->AlarmFact & kAlarmFactLongAlarm) == 0) fRec.id_Glass = 4;
      TakeAndReplace(4);
    } else if (InTest && Has(10)) {
      TakeAndReplace(10);
    }
  }
  void Pot3() {
    fAdd = (!Has(3) || !FailureKeep()) && !fDropFailure;
    if (Has(3) && !FailureKeep()) TakeAndReplace(3);
  }
  void Pot4() {
    fAdd = !fUpdateOnly || Has(1) || Has(2) || Has(4);
    if (Has(1)) Replace(1);
    if (Has(2)) TakeAndReplace(2);
    else if (Has(4)) TakeAndReplace(4);
  }
  void Pot10From3() {
    fAdd = !fDropFailure && (!Has(3) || Has(10));
    if (Has(3)) TakeAndReplace(3);
    else if (Has(10)) TakeAndReplace(10);
  }

  TDM_44& fDM;
  TAlarmRec& fRec;
  const TPotAlarms& fE;
  bool fUpdateOnly;
  bool fDropFailure;
  bool fAdd = true;
};

// Marks an operative alarm of a card with its own schedule that is out of it.
void CheckOutOfSchedule(TDM_44& DM, TAlarmRec& Rec, std::int32_t custId,
                        TKrnCustRec& CardCopy, bool& CardFound) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return;
  const PKrnCustRec card = cards->Get_CustById(custId);
  if (card == nullptr) return;
  {
    const auto lock = cards->LockCard(card);
    CardCopy = *card;
  }
  CardFound = true;
  const std::int32_t tz = CardCopy.CustTZId;
  if (tz == AlwaysTimeId.load() || tz == NeverTimeId.load() || (CardCopy.FlagCust & 1) == 0) return;
  Rec.AlarmFact |= kAlarmFactOutOfSchedule;
  DM.xLogEvent(Rec.ObjId, KrnAppObjId.load(), 320, -1, 0x204000, custId, -1, "");
}

void RaiseAlarm(TDM_44& DM, std::int32_t objid, std::int32_t custId, std::uint32_t alarmId,
                std::int32_t GlassId, std::int32_t MsgId, std::int32_t StatusCode,
                std::int32_t ViewParam, const std::string& PreviosFunction) {
  AlaLog(Format("%s(%s): id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,MsgId=%X,",
                "SmartUpdateAlarmWithStatusTecCode_", PreviosFunction.c_str(), alarmId, GlassId,
                objid, custId, ViewParam, MsgId) +
         Quoted(StatusCode));
  if ((objid <= 0 && custId <= 0) || alarmId == 0 || GlassId <= 0) {
    KrnLogError(DM.thrname + ".xSmartUpdateAlarmWithStatusTecCode(вызов из " + PreviosFunction +
                    ") - Недостаточно параметров.",
                Format("{ObjId=%d,CustId=%d,AlarmId=%u,GlassId=%d,MsgId=%d,StatusCode=%d,"
                       "ViewParam=%d}",
                       objid, custId, alarmId, GlassId, MsgId, StatusCode, ViewParam));
    return;
  }
  const std::int32_t tagBits = (ViewParam >> 16) & 0xFF;
  const std::int32_t tag = (ViewParam & kAlarmFactTagged) != 0 && tagBits != 0 ? tagBits : 0;
  const bool dropFailure = (ViewParam & AlarmViewDropFailure) != 0;
  const bool updateOnly = (ViewParam & AlarmViewUpdateOnly) != 0;
  ViewParam &= ~(AlarmViewDropFailure | AlarmViewUpdateOnly);

  TAlarmRec rec = NewRecord(objid, custId, alarmId, GlassId, MsgId, StatusCode);
  rec.AlarmFact = ViewParam;
  if ((GlassId == 2 || GlassId == 3) && InTestMode(objid, custId)) rec.id_Glass = 10;
  const std::int32_t schedulePot = rec.id_Glass;

  TkrnLocalAlarmTable& table = RecAlarms();
  const bool addUntagged = schedulePot != 2 && schedulePot != 10;
  const Tabu listed = custId > 0 ? table.GetAlarmIdsList(custId, 0, 0, tag, addUntagged)
                                 : table.GetAlarmIdsList(0, objid, 0, tag, addUntagged);
  TPotAlarms existing;
  bool any = false;
  for (const std::uint32_t id : listed) {
    const std::optional<TAlarmRec> a = table.GetAlarmIdById(id);
    if (!a || a->id_Glass < 1 || a->id_Glass > kRecMaxPot) continue;
    existing[a->id_Glass] = *a;
    any = true;
    if ((a->AlarmFact & kAlarmFactFire) != 0) rec.AlarmFact |= kAlarmFactFire;
  }
  bool add = !updateOnly;
  if (!any) {
    if (StatusCode == 568 || StatusCode == 601) rec.AlarmFact |= kAlarmFactFire;
  } else {
    add = TPotRules(DM, rec, existing, updateOnly, dropFailure).Apply(GlassId);
  }
  if (!add) return;

  TKrnCustRec card{};
  bool cardFound = false;
  if (custId > 0 && (schedulePot == 2 || schedulePot == 10)) {
    CheckOutOfSchedule(DM, rec, custId, card, cardFound);
  }
  if (cardFound && rec.id_Glass == 2) {
    if (!any) Olvash_AlarmCreate(rec, &card);
    if (rec.AlarmStatus == 780 || rec.AlarmStatus == 750) Olvash_AlarmGz(rec, &card);
  }
  AddAndQueue(rec);
}

}  // namespace

void xSmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t objid, std::int32_t custId,
                                        std::uint32_t alarmId, std::int32_t GlassId,
                                        std::int32_t MsgId, std::int32_t StatusCode,
                                        std::int32_t ViewParam,
                                        const std::string& PreviosFunction) {
  WriteExtMHlTimedLog("------->xSmartUpdateAlarmWithStatusTecCode", false);
  try {
    RaiseAlarm(DM, objid, custId, alarmId, GlassId, MsgId, StatusCode, ViewParam,
               PreviosFunction);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xSmartUpdateAlarmWithStatusTecCode"), e.what());
  }
  WriteExtMHlTimedLog("<-------xSmartUpdateAlarmWithStatusTecCode", false);
}

void xUpdateTaggedAlarmByParam16(TDM_44& DM, std::int32_t objid, std::int32_t custId,
                                 std::uint32_t alarmId, std::int32_t GlassId, std::int32_t MsgId,
                                 std::int32_t StatusCode, std::int32_t ViewParam,
                                 std::uint16_t TagParam, const std::string&) {
  TAlarmRec rec = NewRecord(objid, custId, alarmId, GlassId, MsgId, StatusCode);
  rec.OperActionId = static_cast<std::uint32_t>(TagParam) << 16;
  const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(TagParam & 0xFF),
                                          static_cast<std::uint8_t>(TagParam >> 8)};
  std::int32_t tag = Crc8Table(bytes);
  TkrnLocalAlarmTable& table = RecAlarms();
  std::vector<TAlarmRec> tagged;
  for (const std::uint32_t id : table.GetAlarmIdsList(custId, objid, GlassId, 0, true)) {
    if (const std::optional<TAlarmRec> a = table.GetAlarmIdById(id); a && IsTagged(*a)) {
      tagged.push_back(*a);
    }
  }
  std::optional<std::uint32_t> replace;
  bool clash = false;
  for (const TAlarmRec& a : tagged) {
    const std::int32_t t = (a.AlarmFact >> 16) & 0xFF;
    const std::uint32_t p = a.OperActionId >> 16;
    if (t == tag) {
      clash = p != TagParam;
      replace = clash ? std::nullopt : std::optional<std::uint32_t>(a.id);
    } else if (p == TagParam) {
      tag = t;
      replace = a.id;
      clash = false;
    }
  }
  if (clash) {
    // A free tag among 255; refuse rather than loop when every one is taken.
    const auto taken = [&](std::int32_t T) {
      for (const TAlarmRec& a : tagged) {
        if (((a.AlarmFact >> 16) & 0xFF) == T) return true;
      }
      return false;
    };
    std::int32_t tries = 0;
    while (taken(tag) && tries < 255) {
      tag = tag + 1 > 255 ? 1 : tag + 1;
      ++tries;
    }
    if (taken(tag)) {
      KrnLogError(RecPlace(DM, "xUpdateTaggedAlarmByParam16"),
                  Format("нет свободного тега{ObjId=%d,CustId=%d,PotId=%d,Param=%d}", objid,
                         custId, GlassId, TagParam));
      return;
    }
  }
  if (replace) xRemoveAlarm(DM, false, *replace, false, 0, 0, false);
  rec.AlarmFact = ((tag & 0xFF) << 16) | (ViewParam & 0xFF) | kAlarmFactTagged;
  AddAndQueue(rec);
}

void xRemoveAlarm(TDM_44& DM, bool willadd, std::uint32_t alarmId, bool DoReport,
                  std::uint32_t ExceptMask, std::uint32_t TagExceptMask, bool DoUseDelayedDrop) {
  try {
    TkrnLocalAlarmTable& table = RecAlarms();
    std::optional<TAlarmRec> found = table.GetAlarmIdById(alarmId);
    if (!found) {
      AlaLog(Format("%s: id=%u,ExceptMask=%X,TagExceptMask=%X",
                    "Удаление тревоги по ид'у - тревога не найдена", alarmId, ExceptMask,
                    TagExceptMask));
    } else {
      TAlarmRec& a = *found;
      if (!willadd && a.id_Glass == 2) {
        TKrnCustRec card{};
        const TKrnCustRec* cardPtr = nullptr;
        if (TkrnCustsCh* cards = kcusts.load()) {
          if (const PKrnCustRec c = cards->Get_CustById(a.CustId)) {
            const auto lock = cards->LockCard(c);
            card = *c;
            cardPtr = &card;
          }
        }
        Olvash_AlarmClose(a, cardPtr);
      }
      AlaLog(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,ExceptMask=%X,"
                    "TagExceptMask=%X,",
                    "Удаление тревоги по ид'у", a.id, a.id_Glass, a.ObjId, a.CustId, a.AlarmFact,
                    ExceptMask, TagExceptMask) +
             Quoted(a.AlarmStatus));
      const std::uint32_t potBit = KrnPotNumToMask(static_cast<std::uint32_t>(a.id_Glass));
      if ((potBit & ExceptMask) != 0 || ((potBit & TagExceptMask) != 0 && IsTagged(a))) return;
      if (DoReport) {
        DM.xLogEvent(a.ObjId, KrnAppObjId.load(), 558, -1, 0x102000, a.CustId, -1,
                     GetAlarmPotName(a.id_Glass));
      }
      a.OperActionId = (a.OperActionId & 0x7FFF0000U) | kRecDroppedAlarmMark;
      TKrnAlarmsHandler* handler = KrnAlarmsHandler();
      const bool delayed =
          DoUseDelayedDrop && handler != nullptr && handler->AddDelayedDropAlarm(a.id);
      if (!delayed) Distribute(a);
      table.DeleteAlarmById(a.id);
    }
    KrnQueueQuery(Format("delete from alarms where id=%d", static_cast<std::int32_t>(alarmId)));
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRemoveAlarm"), e.what());
  }
}

void xRemoveAlarm(TDM_44& DM, std::uint32_t alarmId, bool DoReport, std::uint32_t ExceptMask,
                  std::uint32_t TagExceptMask, bool DoUseDelayedDrop) {
  xRemoveAlarm(DM, false, alarmId, DoReport, ExceptMask, TagExceptMask, DoUseDelayedDrop);
}

void xDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t ObjectId, std::uint32_t alarmId,
                std::int32_t PotId, bool DoReport, std::int32_t Tag, bool DoAddUntagged) {
  try {
    if (alarmId != 0) {
      AlaLog(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,Tag=%X", "Drop alarm(id)", alarmId,
                    PotId, ObjectId, custId, Tag));
      xRemoveAlarm(DM, false, alarmId, DoReport, 0, 0, false);
      return;
    }
    const Tabu ids = RecAlarms().GetAlarmIdsList(custId, ObjectId, PotId, Tag, DoAddUntagged);
    AlaLog(Format("%s(%d): id=%u,PotId=%d,ObjId=%d,CustId=%d,Tag=%X,AddUntagged=%d", "Drop alarm",
                  static_cast<std::int32_t>(ids.size()), alarmId, PotId, ObjectId, custId, Tag,
                  DoAddUntagged ? 1 : 0));
    RemoveEach(DM, ids, DoReport);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xDropAlarm"), e.what());
  }
}

bool xDoUpdateAlarmAttrs(TDM_44& DM, std::int32_t custId, std::int32_t PotId,
                         std::int32_t NewAlarmAttrs, std::int32_t NewEvCode,
                         std::uint32_t alarmId, bool DoUpdateIfDiffer, bool DoSaveGZEvent) {
  try {
    if (custId < 1 ? alarmId == 0 : (PotId <= 0 && alarmId == 0)) return false;
    AlaLog(Format("%s: id=%u,PotId=%d,CustId=%d,NewAlaFact=%X,", "xDoUpdateAlarmAttrs", alarmId,
                  PotId, custId, NewAlarmAttrs) +
           Quoted(NewEvCode));
    TkrnLocalAlarmTable& table = RecAlarms();
    std::optional<TAlarmRec> a;
    if (alarmId == 0) {
      const std::uint32_t id = table.GetAlarmIdByCustIdGlassId(custId, PotId);
      if (id != 0) a = table.GetAlarmIdById(id);
    } else {
      a = table.GetAlarmIdById(alarmId);
    }
    if (!a) return false;
    if (DoUpdateIfDiffer && a->AlarmFact == NewAlarmAttrs && a->AlarmStatus == NewEvCode) {
      return false;
    }
    const auto crewCode = [](std::int32_t C) { return (C >= 750 && C <= 756) || C == 780 || C == 783; };
    const std::int32_t attrs = NewAlarmAttrs >= 0 ? NewAlarmAttrs : a->AlarmFact;
    std::int32_t code = NewEvCode > 0 ? NewEvCode : a->AlarmStatus;
    if (DoSaveGZEvent && crewCode(a->AlarmStatus) && !crewCode(NewEvCode)) code = a->AlarmStatus;
    AlaLog(Format("%s: id=%u,PotId=%d,CustId=%d,NewAlaFact=%X,", "xDoUpdateAlarmAttrs_i", a->id,
                  a->id_Glass, a->CustId, attrs) +
           Quoted(code));
    if (table.UpdateAlarmAttrs(a->id, attrs, code)) {
      KrnQueueQuery(Format("update alarms set alarmfact=%d,alarmstatus=%d where id=%d", attrs,
                           code, static_cast<std::int32_t>(a->id)));
    }
    TAlarmAttrUpdateList aau;
    aau.ListCount = 1;
    const TAlarmAttrUpdateListRec entry{attrs, code, a->id, 0};
    std::memcpy(aau.IdList.data(), &entry, sizeof(entry));
    TKrnAlarmsHandler* handler = KrnAlarmsHandler();
    return handler != nullptr && handler->AddAAUToList(aau);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xDoUpdateAlarmAttrs"), e.what());
  }
  return false;
}

void xChangeAlaPotAndStatusByCustId(TDM_44& DM, std::int32_t custId, std::int32_t OldPot,
                                    std::int32_t NewPot, std::int32_t NewStatus,
                                    std::int32_t operId, std::uint32_t AlarmId,
                                    const std::string&, std::int32_t Mode) {
  try {
    std::int32_t code = 554;
    std::int32_t extra = 0;
    if (NewPot == 2 && OldPot == 1) {
      code = 552;
    } else if (NewPot == 4 && Mode == 1) {
      code = 473;
      extra = kAlarmFactLongAlarm;
    } else if (NewPot == 4) {
      code = 553;
    }
    const std::string text =
        code == 554 ? KrnAlarmPotToStr(OldPot) + "->" + KrnAlarmPotToStr(NewPot) : std::string();
    std::int32_t device = -1;
    if (TkrnObjCh* objects = kc.load()) {
      if (const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectByCustId(custId, DM.thrname)) {
        device = node->id;
      }
    }
    const std::uint32_t eventId =
        DM.xLogEvent(device, operId, code, -1, 0x40100000, custId, -1, text);
    if (eventId == 0) return;
    TkrnLocalAlarmTable& table = RecAlarms();
    const std::uint32_t oldId =
        AlarmId != 0 ? AlarmId : table.GetAlarmIdByCustIdGlassId(custId, OldPot);
    const std::optional<TAlarmRec> old =
        oldId != 0 ? table.GetAlarmIdById(oldId) : std::optional<TAlarmRec>();
    std::int32_t attrs = 5;
    std::int32_t card = custId;
    if (old) {
      device = old->ObjId;
      if (AlarmId != 0) {
        attrs = old->AlarmFact;
        card = old->CustId;
      }
      if ((attrs & 0xFF) != 8) attrs |= extra;
      if (old->AlarmStatus > 0) NewStatus = old->AlarmStatus;
    }
    xSmartUpdateAlarmWithStatusTecCode(DM, device, card, eventId, NewPot, -1, NewStatus, attrs,
                                       "TDM_44.xChangeAlaPotAndStatusByCustId");
    if ((attrs & 0xFF) == 8 && ((attrs >> 16) & 0xFF) != 0) {
      if (TKrnCacheAlarmreact* reactions = KrnCacheAlarmreact()) {
        reactions->TryUpdateLastEventId(oldId, eventId, code, [&DM](std::uint32_t A, std::uint32_t E) {
          return AlarmreactDBFunc_ActionSetEvIdByAlarmId(DM, A, E);
        });
      }
    }
    if (oldId != 0) xRemoveAlarm(DM, false, oldId, false, 0, 0, false);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xChangeAlaPotAndStatusByCustId"), e.what());
  }
}

void xSmartUpdateAlarmInGlasses(TDM_44& DM, TKrnMsgHandlerRec& MHR) {
  try {
    const std::int32_t custId = MHR.cust_id;
    if (MHR.EventId == 0 || custId <= 0) return;
    std::int32_t device = KrnAppObjId.load();
    for (const std::int32_t candidate : {+MHR.ShleifId, +MHR.OP_id, +MHR.OK_id, +MHR.PC_id}) {
      if (candidate > 0) {
        device = candidate;
        break;
      }
    }
    for (const std::int32_t pot : {2, 3}) {
      if (RecAlarms().GetAlarmIdByCustIdGlassId(custId, pot) == 0) continue;
      xSmartUpdateAlarmWithStatusTecCode(DM, device, custId, MHR.EventId, pot, MHR.MsgId,
                                         MHR.EventCode, MHR.AlarmViewParam,
                                         "xSmartUpdateAlarmInGlasses");
      MHR.SmartUpdateAlarmIsPresent = true;
    }
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xSmartUpdateAlarmInGlasses"), e.what());
  }
}

void xRemoveAlarmByCust_id(TDM_44& DM, std::int32_t Cust_Id, bool DoReport,
                           std::uint32_t ExceptMask, std::uint32_t TagExceptMask) {
  try {
    const Tabu ids = RecAlarms().GetAlarmIdsList(Cust_Id, 0, 0, 0, true);
    AlaLog(Format("%s(%d): CustId=%d,ExceptMask=%X,TagExceptMask=%d", "RemoveAlarmByCust_id",
                  static_cast<std::int32_t>(ids.size()), Cust_Id, ExceptMask, TagExceptMask));
    for (const std::uint32_t id : ids) {
      xRemoveAlarm(DM, false, id, DoReport, ExceptMask, TagExceptMask, false);
    }
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRemoveAlarmByCust_id"), e.what());
  }
}

void xRemoveAlarmByCust_id_NotAlarms(TDM_44& DM, std::int32_t Cust_Id, bool DoReport) {
  try {
    TkrnLocalAlarmTable& table = RecAlarms();
    for (const std::uint32_t id : table.GetAlarmIdsList(Cust_Id, 0, 0, 0, true)) {
      const std::optional<TAlarmRec> a = table.GetAlarmIdById(id);
      if (!a) {
        AlaLog(Format("%s: CustId=%d", "RemoveAlarmByCust_id_NotAlarms - тревога не найдена",
                      Cust_Id));
      } else {
        if (a->id_Glass == 2) continue;
        AlaLog(Format("%s: id=%u,PotId=%d,ObjId=%d,CustId=%d,AlaFact=%X,",
                      "RemoveAlarmByCust_id_NotAlarms", a->id, a->id_Glass, a->ObjId, a->CustId,
                      a->AlarmFact) +
               Quoted(a->AlarmStatus));
      }
      xRemoveAlarm(DM, false, id, DoReport, 0, 0, false);
    }
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRemoveAlarmByCust_id_NotAlarms"), e.what());
  }
}

void xRmAlaByCustIdFromSpecPot(TDM_44& DM, std::int32_t custId, std::int32_t PotId,
                               bool DoReport) {
  try {
    const Tabu ids = RecAlarms().GetAlarmIdsList(custId, 0, PotId, 0, true);
    AlaLog(Format("%s(%d): PotId=%d,CustId=%d", "RmAlaByCustIdFromSpecPot",
                  static_cast<std::int32_t>(ids.size()), PotId, custId));
    RemoveEach(DM, ids, DoReport);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRmAlaByCustIdFromSpecPot"), e.what());
  }
}

void xRmAlaByObjIdFromSpecPot(TDM_44& DM, std::int32_t objid, std::int32_t PotId, bool DoReport) {
  try {
    const Tabu ids = RecAlarms().GetAlarmIdsList(0, objid, PotId, 0, true);
    AlaLog(Format("%s(%d): PotId=%d,ObjId=%d", "RmAlaByObjIdFromSpecPot",
                  static_cast<std::int32_t>(ids.size()), PotId, objid));
    RemoveEach(DM, ids, DoReport);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRmAlaByObjIdFromSpecPot"), e.what());
  }
}

void xRmTaggedAlaByObjIdFromSpecPot(TDM_44& DM, std::int32_t objid, std::int32_t PotId,
                                    std::int32_t Tag, bool DoReport, bool DoDropUntagged) {
  try {
    if (objid <= 0 || PotId <= 0) return;
    const Tabu ids = RecAlarms().GetAlarmIdsList(0, objid, PotId, Tag, DoDropUntagged);
    AlaLog(Format("%s(%d): PotId=%d,ObjId=%d,Tag=%d,DropUntagged=%d",
                  "RmTaggedAlaByObjIdFromSpecPot", static_cast<std::int32_t>(ids.size()), PotId,
                  objid, Tag, DoDropUntagged ? 1 : 0));
    RemoveEach(DM, ids, DoReport);
  } catch (const std::exception& e) {
    KrnLogError(RecPlace(DM, "xRmTaggedAlaByObjIdFromSpecPot"), e.what());
  }
}

void xDropTaggedAlarmByParam(TDM_44& DM, std::int32_t custId, std::int32_t ObjectId,
                             std::int32_t PotId, std::uint16_t Param) {
  TkrnLocalAlarmTable& table = RecAlarms();
  Tabu matching;
  for (const std::uint32_t id : table.GetAlarmIdsList(custId, ObjectId, PotId, 0, true)) {
    const std::optional<TAlarmRec> a = table.GetAlarmIdById(id);
    if (a && IsTagged(*a) && (a->OperActionId >> 16) == Param) matching.push_back(id);
  }
  RemoveEach(DM, matching, false);
}

namespace {

constexpr std::int32_t kSpecPanelType = 157;
constexpr std::int32_t kSpecPanelSubtype = 708;

// The device's card when it is the radio panel whose twin alarms are dropped together.
std::optional<std::int32_t> SpecPanelCard(std::int32_t ObjectId, std::string_view ThreadName) {
  TkrnObjCh* objects = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  if (objects == nullptr || ObjectId < 1 || !objects->Get_ObjectById2(ObjectId, &node, ThreadName)) {
    return std::nullopt;
  }
  if (node.objType != kSpecPanelType || node.ObjSubtype != kSpecPanelSubtype || node.state_hw != 2) {
    return std::nullopt;
  }
  const std::int32_t card = node.cust_id;  // the node is packed
  return card;
}

}  // namespace

void xDropSpecAlarm(TDM_44& DM, std::int32_t, std::int32_t ObjectId, std::uint32_t alarmId) {
  if (alarmId == 0) return;
  std::uint32_t twin = 0;
  if (RecAlarms().xCheckSpecAlarm(alarmId, twin, ObjectId) && twin != 0) {
    if (const std::optional<std::int32_t> card = SpecPanelCard(ObjectId, DM.thrname)) {
      xRemoveAlarm(DM, false, twin, false, 0, 0, false);
      DM.xUpdateDeviceState(ObjectId, 2, 0, -1);
      xUpdateCustState2(DM, *card, 2, 0, false, 0, 0, 0, true);
    }
  }
  xRemoveAlarm(DM, false, alarmId, false, 0, 0, false);
}

}  // namespace qardoa::krn
