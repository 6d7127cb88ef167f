#include "kernel/dbops/time_zone_checks.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/rez_time_engine.h"
#include "kernel/dbops/time_intervals.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/schedule_action_texts.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kRezLoopType = 162;
constexpr std::uint8_t kNoAction = 255;

TDateTime StartOf(const TTimeInterval& I) { return EncodeTime(I.i_StartHour, I.i_StartMinute, 0, 0); }
TDateTime EndOf(const TTimeInterval& I) { return getEndPeriodTZ(I.i_EndHour, I.i_EndMinute); }

// The time of day cut to the minute.
TDateTime MinuteOfDay(TDateTime Moment) {
  const TDateTimeParts p = DecodeDateTime(Moment);
  return EncodeTime(p.Hour, p.Minute, 0, 0);
}

bool Inside(const TTimeInterval& I, TDateTime Moment) {
  const TDateTime t = MinuteOfDay(Moment);
  return StartOf(I) <= t && t <= EndOf(I);
}

// Whole seconds from A to B (negative when B is earlier).
std::int64_t WholeSeconds(TDateTime A, TDateTime B) { return MilliSecondsBetween(A, B) / 1000; }

bool IsAlways(std::int32_t TzId) { return TzId == AlwaysTimeId.load(); }
bool IsNever(std::int32_t TzId) { return TzId == NeverTimeId.load(); }

}  // namespace

bool xCheckTimeZone(TDM_44& DM, std::int32_t TzId, bool ForNever, TDateTime Moment) {
  bool result = false;
  try {
    if (TzId <= 0 || IsAlways(TzId)) return false;
    if (IsNever(TzId)) return ForNever;
    TTimeIntervalList list;
    if (!xGetTimeIntervalList(DM, Moment, TzId, list)) return false;
    result = true;
    for (const TTimeInterval& i : list) {
      if (xIsOurInterval(DM, Moment, i) && Inside(i, Moment)) return false;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckTimeZone"), E.what());
  }
  return result;
}

bool xCheckTimeZoneForArmNoTz(TDM_44& DM, std::int32_t TzId, std::int32_t DeltaMinutes, TDateTime Moment) {
  bool result = false;
  try {
    if (TzId <= 0 || IsAlways(TzId)) return false;
    if (IsNever(TzId)) return true;
    TTimeIntervalList today;
    if (!xGetTimeIntervalList(DM, Moment, TzId, today)) return false;
    for (const TTimeInterval& i : today) {
      if (xIsOurInterval(DM, Moment, i) && Inside(i, Moment)) return false;
    }
    const TDateTime midnight = DateOf(Moment);
    const TDateTime windowEnd = IncMilliSecond(Moment, std::int64_t{DeltaMinutes} * 60000);
    TTimeIntervalList tomorrow;
    if (DateOf(windowEnd) > midnight) xGetTimeIntervalList(DM, midnight + 1, TzId, tomorrow);
    result = true;
    // Every interval of both days is a candidate, without the weekday test.
    const auto startsSoon = [&](TDateTime Start) {
      const std::int64_t after = WholeSeconds(Moment, Start);
      return Start > Moment && after <= std::int64_t{DeltaMinutes} * 60;
    };
    for (const TTimeInterval& i : today)
      if (startsSoon(midnight + StartOf(i))) return false;
    for (const TTimeInterval& i : tomorrow)
      if (startsSoon(midnight + 1 + StartOf(i))) return false;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckTimeZoneForArmNoTz"), E.what());
  }
  return result;
}

bool xCheckTimeZoneForGenAlarm(TDM_44& DM, TDateTime CustEventDt, TDateTime NowDt, std::int32_t TzId,
                               std::int32_t TypeEvent, std::int32_t GenMinutes) {
  try {
    TDateTime v = 0;  // since when the card is in violation
    const auto due = [&] { return v != 0 && WholeSeconds(v, NowDt) >= std::int64_t{GenMinutes} * 60; };
    if (TzId < 1) return false;
    if (IsNever(TzId)) {
      if (TypeEvent == 0) return false;
      v = CustEventDt;
      return due();
    }
    if (IsAlways(TzId)) {
      if (TypeEvent == 1) return false;
      v = CustEventDt;
      return due();
    }
    TTimeIntervalList list;
    if (!xGetTimeIntervalList(DM, CustEventDt, TzId, list)) return false;
    v = TypeEvent == 1 ? CustEventDt : 0;
    // The interval the state change fell into.
    const TDateTime eventDay = DateOf(CustEventDt);
    TDateTime heldStart = 0;
    TDateTime heldEnd = 0;
    for (const TTimeInterval& i : list) {
      if (!xIsOurInterval(DM, CustEventDt, i) || !Inside(i, CustEventDt)) continue;
      if (TypeEvent == 1) {
        v = 0;
      } else {
        v = CustEventDt;
        heldStart = eventDay + StartOf(i);
        const TDateTime end = EndOf(i);
        heldEnd = end == EncodeTime(23, 59, 59, 999) ? eventDay + 1 : eventDay + end;
      }
      break;
    }
    const TDateTime nowDay = DateOf(NowDt);
    if (TypeEvent == 1 && v == 0) v = nowDay;
    const TDateTime nowTime = MinuteOfDay(NowDt);
    std::optional<TTimeInterval> current;
    for (const TTimeInterval& i : list) {
      if (!xIsOurInterval(DM, NowDt, i)) continue;
      const TDateTime end = EndOf(i);
      if (nowTime > end) v = std::max(v, nowDay + end);
      if (Inside(i, NowDt)) {
        current = i;
        break;
      }
      if (TypeEvent == 1) {
        const TDateTime p = IncMilliSecond(nowDay + end, 60000);
        if (v > 0 && p > v && nowDay + StartOf(i) > v && NowDt > p) v = p;
      }
    }
    if (!current) return TypeEvent == 0 ? false : due();
    if (TypeEvent == 1) return false;
    const TDateTime start = nowDay + StartOf(*current);
    if (v == 0 || (start > heldEnd && start != heldStart)) v = start;
    return due();
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckTimeZoneForGenAlarm"), E.what());
  }
  return false;
}

bool xCheckArmedInOutRezTime(TDM_44& DM, std::int32_t LoopId, std::uint8_t Kind, std::uint8_t& Action,
                             TDateTime& Dt) {
  Action = kNoAction;
  Dt = 0;
  try {
    if (Kind >= 3) return false;
    TkrnObjCh* cache = kc.load();
    TkrnCustsCh* cards = kcusts.load();
    if (cache == nullptr || cards == nullptr) return false;
    TKrnConfigTreeNodeRec2 loop;
    if (!cache->Get_ObjectById2(LoopId, &loop, DM.thrname) || loop.objType != kRezLoopType) return false;
    const PKrnCustRec card = cards->Get_CustById(loop.cust_id);
    if (card == nullptr) return false;
    const std::int32_t tz = card->CustTZId;
    if (IsAlways(tz) || IsNever(tz)) {
      if (Kind != 2) return false;
      Action = 9;
      return true;
    }
    const TDateTime now = KrnNow();
    const TDateTime midnight = DateOf(now);
    const TDateTime nextMidnight = midnight + 1;
    const TDateTime t = MinuteOfDay(now);
    const std::vector<TGuardPeriod> periods = GetGuardPeriods(DM, tz, now);
    std::optional<std::size_t> inside;
    std::optional<std::size_t> next;
    for (std::size_t k = 0; k < periods.size(); ++k) {
      if (periods[k].Start <= t && t <= periods[k].End) {
        inside = k;
        break;
      }
      if (periods[k].Start > t) {
        next = k;
        break;
      }
    }
    switch (Kind) {
      case 0:
        if (inside || next) {
          Action = 0;
          Dt = midnight + periods[inside ? *inside : *next].Start;
        } else {
          const bool tomorrowGuarded = NextDayStartsGuarded(DM, tz, now);
          Action = tomorrowGuarded ? 0 : 4;
          Dt = nextMidnight;
        }
        break;
      case 1:
        if (inside) {
          const bool lastToMidnight =
              *inside + 1 == periods.size() && periods[*inside].End == EncodeTime(23, 59, 59, 999);
          if (lastToMidnight && NextDayStartsGuarded(DM, tz, now)) {
            Action = 5;
            Dt = nextMidnight;
          } else {
            Action = 1;
            Dt = IncMilliSecond(midnight + periods[*inside].End, 1);
          }
        } else if (next) {
          Action = 1;
          Dt = IncMilliSecond(midnight + periods[*next].End, 1);
        } else {
          Action = 5;
          Dt = nextMidnight;
        }
        break;
      default:
        Action = inside ? 2 : 3;
        Dt = now;
        break;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckArmedInOutRezTime"), E.what());
  }
  return Action != kNoAction;
}

void xSetFlagArmedInOutRezTime(TDM_44& DM, std::int32_t ObjId, std::int32_t CustId, std::int32_t TypeWork,
                               std::int32_t Flag, std::int32_t RemoveIfNoLoop) {
  xSetFlagArmedInOutRezTimeEx(DM, ObjId, CustId, TypeWork, Flag, RemoveIfNoLoop != 0, nullptr);
}

void xCheckTzForArmedInOutRezTime(TDM_44& DM, const Tabc& TzIds, std::int32_t TypeWork) {
  try {
    TkrnObjCh* cache = kc.load();
    TkrnCustsCh* cards = kcusts.load();
    if (TzIds.empty() || cache == nullptr) return;
    std::vector<std::int32_t> cardIds;
    cache->krnArmedOutRezTime_GetAllCustIds(cardIds);
    for (const std::int32_t id : cardIds) {
      const PKrnCustRec card = cards != nullptr ? cards->Get_CustById(id) : nullptr;
      if (card == nullptr) continue;
      if (std::find(TzIds.begin(), TzIds.end(), card->CustTZId) == TzIds.end()) continue;
      xSetFlagArmedInOutRezTime(DM, -1, id, TypeWork, 0, 0);
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xCheckTzForArmedInOutRezTime"), E.what());
  }
}

void xFillArmedInOutRezTimeFromDB(TDM_44& DM) {
  TKrnQuery& q = DM.xROQuery;
  try {
    if (!DM.StartTransaction(q)) {
      KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Список охраняемых объектов вне режимного времени не "
                 "заполнен.");
      return;
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xFillArmedInOutRezTimeFromDB"), E.what());
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Список охраняемых объектов вне режимного времени не "
               "заполнен.");
    return;
  }
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) {
      KrnLogInfo("  Не создан поток поток кэша. Выход. Список охраняемых объектов вне режимного времени не "
                 "заполнен.");
    } else {
      cache->krnArmedOutRezTime_Clear();
      DM.Exec_Query(q, "select * from ARMED_IN_OUTREZTIME order by OBJID", true, true);
      const TDateTime now = KrnNow();
      for (; !q.Eof(); q.Next()) {
        const TDateTime dt = q.FieldByName("DT").AsDateTime();
        const std::int32_t objId = q.FieldByName("OBJID").AsInteger();
        const std::int32_t custId = q.FieldByName("CUSTID").AsInteger();
        if (dt < now) {
          xSetFlagArmedInOutRezTime(DM, objId, custId, 6, 1, 0);
          continue;
        }
        // The rows are stored already: the statements the cache makes are dropped.
        std::vector<std::string> dropped;
        cache->krnArmedOutRezTime_UpdateRec(objId, custId,
                                            static_cast<std::uint8_t>(q.FieldByName("TYPEWORK").AsInteger()),
                                            dropped, dt);
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xFillArmedInOutRezTimeFromDB"), E.what());
  }
  try {
    DM.CommitTransaction(q);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xFillArmedInOutRezTimeFromDB"), E.what());
  }
}

}  // namespace qardoa::krn
