#include "kernel/alarms/reaction_queries.h"

#include <algorithm>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

bool ReactTypeKnown(std::uint16_t Type) { return Type == kExecTypeCrew || Type == kExecTypeOrganisation; }

bool ReactOpen(const TAlarmreactExec& E) { return (E.state & kReactClosed) == 0; }

std::string CardQueryPlace(std::string_view Routine, std::int32_t idCust, std::int32_t idDevice) {
  return Format("TKrnReactAlarmInfo.%s(idCust = %d; deviceId = %d):", Routine, idCust, idDevice);
}

}  // namespace

bool ReactAlarmOfCardA(std::int32_t AlarmCust, std::int32_t AlarmDevice, std::int32_t idCust,
                       std::int32_t idDevice) noexcept {
  if (AlarmCust != idCust) return false;
  return idCust != kMobileObjectCard || AlarmDevice == idDevice;
}

bool ReactAlarmOfCardB(std::int32_t AlarmCust, std::int32_t AlarmDevice, std::int32_t idCust,
                       std::int32_t idDevice) noexcept {
  if (AlarmCust == kMobileObjectCard) return AlarmDevice == idDevice;
  return AlarmCust == idCust;
}

bool ReactUseByReactGz(std::int32_t idExec, bool findReact, bool findGz, std::int32_t& type) {
  type = -1;
  return ReactCallGuarded([] { return std::string("TKrnCacheAlarmreact._UseByReactGz"); }, false, [&] {
    if (!findReact && !findGz) return false;
    TKrnCacheReactexec* execs = KrnCacheReactexec();
    if (execs == nullptr) return false;
    if (const std::optional<std::uint16_t> cached = execs->GetType(idExec)) type = *cached;
    return (findReact && type == kExecTypeOrganisation) || (findGz && type == kExecTypeCrew);
  });
}

std::optional<TAlarmreact> TKrnCacheAlarmreact::Get(std::uint32_t idAlarm) {
  return ReactCallGuarded([&] { return Format("TKrnCacheAlarmreact.Get(idAlarm = %u):", idAlarm); },
                          std::optional<TAlarmreact>(), [&]() -> std::optional<TAlarmreact> {
                            const bool log = CacheReactLogOn.load(std::memory_order_relaxed);
                            if (log) WriteCacheReactLog("Начали TKrnCacheAlarmreact._Get:");
                            std::optional<TAlarmreact> copy;
                            {
                              TReactReadGuard guard(mutex, 1);
                              if (const TAlarmreact* alarm = _Get(idAlarm)) copy = *alarm;
                            }
                            if (log) WriteCacheReactLog("Закончили TKrnCacheAlarmreact._Get");
                            return copy;
                          });
}

std::optional<TAlarmreactExec> TKrnCacheAlarmreact::GetAlarmExec(std::uint32_t idAlarm, std::int32_t idExec) {
  return ReactCallGuarded(
      [&] { return Format("TKrnReactAlarmInfo.GetAlarmExec(idAlarm = %u; idExeс = %d):", idAlarm, idExec); },
      std::optional<TAlarmreactExec>(), [&]() -> std::optional<TAlarmreactExec> {
        TReactReadGuard guard(mutex, 9);
        if (const TAlarmreactExec* exec = _GetExec(idAlarm, idExec)) return *exec;
        return std::nullopt;
      });
}

void TKrnCacheAlarmreact::ProcessAlarmreacts(std::string_view thrname, const TAlarmreactCacheProc& proc,
                                             std::uint32_t idAlarm) {
  ReactCallGuarded([&] { return Format("TKrnCacheAlarmreact.ProcessAlarmreacts (%s):", thrname); }, false, [&] {
    TReactReadGuard guard(mutex, 5);
    if (idAlarm != 0) {
      if (const TAlarmreact* alarm = _Get(idAlarm)) proc(*alarm);
      return true;
    }
    for (const auto& alarm : cacheAlarmreact) proc(*alarm);
    return true;
  });
}

bool TKrnCacheAlarmreact::GetAllAlarmByCustIdAndDeviceId(std::int32_t idCust, std::int32_t idDevice,
                                                         T3I64A& arrAlarmInfo, bool findReact, bool findGz,
                                                         bool ignoreCancelHalvek) {
  arrAlarmInfo.clear();
  const bool found =
      ReactCallGuarded([&] { return CardQueryPlace("GetAllAlarmByCustIdAndDeviceId", idCust, idDevice); }, false, [&] {
        TReactReadGuard guard(mutex, 6);
        for (const auto& alarm : cacheAlarmreact) {
          if (!ReactAlarmOfCardA(alarm->idCust, alarm->idDevice, idCust, idDevice)) continue;
          for (const TAlarmreactExec& e : alarm->execs) {
            std::int32_t type = -1;
            if (!ReactUseByReactGz(e.idExec, findReact, findGz, type)) continue;
            if (ignoreCancelHalvek && !ReactOpen(e)) continue;
            arrAlarmInfo.push_back({alarm->idAlarm, e.idExec, type});
          }
        }
        return !arrAlarmInfo.empty();
      });
  if (!found) arrAlarmInfo.clear();
  return found;
}

bool TKrnCacheAlarmreact::GetAllAlarmByCustIdAndDeviceId(std::int32_t idCust, std::int32_t idDevice,
                                                         T4IA& arrAlarmInfo, bool findReact, bool findGz,
                                                         bool ignoreCancelHalvek) {
  arrAlarmInfo.clear();
  const bool found =
      ReactCallGuarded([&] { return CardQueryPlace("GetAllAlarmByCustIdAndDeviceId", idCust, idDevice); }, false, [&] {
        TReactReadGuard guard(mutex, 11);
        for (const auto& alarm : cacheAlarmreact) {
          if (!ReactAlarmOfCardA(alarm->idCust, alarm->idDevice, idCust, idDevice)) continue;
          for (const TAlarmreactExec& e : alarm->execs) {
            std::int32_t type = -1;
            if (!ReactUseByReactGz(e.idExec, findReact, findGz, type)) continue;
            if (ignoreCancelHalvek && !ReactOpen(e)) continue;
            const std::int32_t last = e.actions.empty() ? 0 : e.actions.back().action;
            arrAlarmInfo.push_back({static_cast<std::int32_t>(alarm->idAlarm), e.idExec, type, last});
          }
        }
        return !arrAlarmInfo.empty();
      });
  if (!found) arrAlarmInfo.clear();
  return found;
}

std::uint32_t TKrnCacheAlarmreact::GetAlarmIdByCustIdAndDeviceIdAndExecId(std::int32_t idCust, std::int32_t idDevice,
                                                                          std::int32_t idExec,
                                                                          bool ignoreCancelHalvek) {
  return ReactCallGuarded(
      [&] { return CardQueryPlace("GetAllAlarmByCustIdAndDeviceId", idCust, idDevice); }, std::uint32_t{0}, [&] {
        TReactReadGuard guard(mutex, 10);
        for (const auto& alarm : cacheAlarmreact) {
          if (!ReactAlarmOfCardA(alarm->idCust, alarm->idDevice, idCust, idDevice)) continue;
          for (const TAlarmreactExec& e : alarm->execs) {
            if (e.idExec == idExec && (!ignoreCancelHalvek || ReactOpen(e))) return alarm->idAlarm;
          }
        }
        return std::uint32_t{0};
      });
}

bool TKrnCacheAlarmreact::GetLatestAlarmActionInfo(std::int32_t idCust, std::int32_t idDevice, std::string& EvInfo,
                                                   std::string& AuxInfo, std::string& RName,
                                                   bool ignoreCancelHalvek_Completed) {
  EvInfo.clear();
  AuxInfo.clear();
  RName.clear();
  return ReactCallGuarded([&] { return CardQueryPlace("GetLatestAlarmActionInfo", idCust, idDevice); }, false, [&] {
    TReactReadGuard guard(mutex, 12);
    TKrnCacheReactexec* execs = KrnCacheReactexec();
    for (auto it = cacheAlarmreact.rbegin(); it != cacheAlarmreact.rend(); ++it) {
      const TAlarmreact& alarm = **it;
      if (!ReactAlarmOfCardB(alarm.idCust, alarm.idDevice, idCust, idDevice) || alarm.execs.empty()) continue;
      const TAlarmreactExec& newest = alarm.execs.back();
      if (ignoreCancelHalvek_Completed && (newest.state & (kReactClosed | kReactFinished)) != 0) return false;
      std::int32_t type = -1;
      if (!ReactUseByReactGz(newest.idExec, true, true, type)) continue;
      const std::string name = execs != nullptr ? execs->GetName(newest.idExec) : std::string();
      if (newest.actions.empty()) {
        if (name.empty()) continue;
        RName = name;
        EvInfo = type == kExecTypeCrew ? "Отрабатывается вызов ГЗ" : "Отрабатывается реагирование";
        return true;
      }
      const TAlarmreactExecAct& last = newest.actions.back();
      AuxInfo = last.GetComment();
      if (last.action != 0) EvInfo = KrnEventCodeToStr(last.action);
      if (!name.empty()) RName = name;
      return true;
    }
    return false;
  });
}

bool TKrnCacheAlarmreact::GetLatestAlarmActionInfo2(std::int32_t idCust, std::int32_t idDevice, std::int32_t& AState,
                                                    std::int32_t& AnAction, std::uint32_t& AnAlarmId) {
  return ReactCallGuarded([&] { return CardQueryPlace("GetLatestAlarmActionInfo2", idCust, idDevice); }, false, [&] {
    TReactReadGuard guard(mutex, 0);
    for (auto it = cacheAlarmreact.rbegin(); it != cacheAlarmreact.rend(); ++it) {
      const TAlarmreact& alarm = **it;
      if (!ReactAlarmOfCardB(alarm.idCust, alarm.idDevice, idCust, idDevice) || alarm.execs.empty()) continue;
      const TAlarmreactExec& newest = alarm.execs.back();
      AnAlarmId = alarm.idAlarm;
      AState = newest.state;
      if (!newest.actions.empty()) AnAction = newest.actions.back().action;
      return true;
    }
    return false;
  });
}

bool TKrnCacheAlarmreact::TryToFindSourceAlarmId(std::uint32_t AlarmId, T3I64A& arrAlarmInfo) {
  arrAlarmInfo.clear();
  if (AlarmId == 0) return false;
  const bool found = ReactCallGuarded(
      [&] { return Format("TKrnReactAlarmInfo.TryToFindSourceAlarmId(AlarmId = %u):", AlarmId); }, false, [&] {
        TReactReadGuard guard(mutex, 0);
        for (const auto& alarm : cacheAlarmreact) {
          for (const TAlarmreactExec& e : alarm->execs) {
            if (!ReactTypeKnown(e.typeExec) || !ReactOpen(e)) continue;
            const bool refers = alarm->idAlarm == AlarmId ||
                                std::any_of(e.actions.begin(), e.actions.end(),
                                            [AlarmId](const TAlarmreactExecAct& a) { return a.idEvent == AlarmId; });
            if (refers) arrAlarmInfo.push_back({alarm->idAlarm, e.idExec, e.typeExec});
          }
        }
        return !arrAlarmInfo.empty();
      });
  if (!found) arrAlarmInfo.clear();
  return found;
}

bool TKrnCacheAlarmreact::TryToFindSourceAlarmId(std::uint32_t AlarmId, std::int32_t idCust, std::int32_t idDevice,
                                                 std::uint32_t& SrcAlarmId) {
  SrcAlarmId = 0;
  if (AlarmId == 0) return false;
  return ReactCallGuarded(
      [&] {
        return Format("TKrnReactAlarmInfo.TryToFindSourceAlarmId(AlarmId = %u, idCust = %d, idDevice = %d):", AlarmId,
                      idCust, idDevice);
      },
      false, [&] {
        TReactReadGuard guard(mutex, 0);
        for (const auto& alarm : cacheAlarmreact) {
          if (alarm->idAlarm == AlarmId) {
            SrcAlarmId = alarm->idAlarm;
            return true;
          }
          if (idCust > 0 && idDevice <= 0 && alarm->idCust != idCust) continue;
          if (idCust <= 0 && idDevice > 0 && alarm->idDevice != idDevice) continue;
          for (const TAlarmreactExec& e : alarm->execs) {
            if (!ReactTypeKnown(e.typeExec) || !ReactOpen(e)) continue;
            if (std::any_of(e.actions.begin(), e.actions.end(),
                            [AlarmId](const TAlarmreactExecAct& a) { return a.idEvent == AlarmId; })) {
              SrcAlarmId = alarm->idAlarm;
              return true;
            }
          }
        }
        return false;
      });
}

bool TKrnCacheAlarmreact::TryToFindLatestAlarm(std::uint32_t InitAlarmId, Tabu& EventIds) {
  EventIds.clear();
  return ReactCallGuarded([] { return std::string("TKrnReactAlarmInfo.TryToFindLatestAlarm:"); }, false, [&] {
    TReactReadGuard guard(mutex, 0);
    const TAlarmreact* alarm = _Get(InitAlarmId);
    if (alarm == nullptr) return false;
    for (auto e = alarm->execs.rbegin(); e != alarm->execs.rend(); ++e) {
      if (!ReactTypeKnown(e->typeExec)) continue;
      for (auto a = e->actions.rbegin(); a != e->actions.rend(); ++a)
        if (a->idEvent != 0) EventIds.push_back(std::uint32_t{a->idEvent});  // a copy: the action record is packed
    }
    return !EventIds.empty();
  });
}

bool TKrnCacheAlarmreact::TryUpdateLastEventId(std::uint32_t OldAlarmId, std::uint32_t NewAlarmId, std::int32_t,
                                               const TActionUpdateEvId& dbfuncActionUpdateEvId) {
  if (OldAlarmId == 0 || NewAlarmId == 0) return false;
  return ReactCallGuarded(
      [&] {
        return Format("TKrnReactAlarmInfo.TryUpdateLastEventId(OldAlarmId=%d, NewAlarmId=%d):", OldAlarmId, NewAlarmId);
      },
      false, [&] {
        std::uint32_t remembered = 0;
        {
          TReactWriteGuard guard(mutex, 0);
          for (const auto& alarm : cacheAlarmreact) {
            for (TAlarmreactExec& e : alarm->execs) {
              if (!ReactTypeKnown(e.typeExec) || !ReactOpen(e)) continue;
              const bool refers = std::any_of(e.actions.begin(), e.actions.end(),
                                              [OldAlarmId](const TAlarmreactExecAct& a) { return a.idEvent == OldAlarmId; });
              if (!refers) continue;
              e.actions.back().idEvent = NewAlarmId;
              remembered = alarm->idAlarm;
            }
          }
        }
        if (remembered == 0) return false;
        return dbfuncActionUpdateEvId(remembered, NewAlarmId);
      });
}

bool TKrnCacheAlarmreact::GetAllAlarmByExecId(std::int32_t idExec, T3I64A& arrAlarmInfo) {
  arrAlarmInfo.clear();
  const bool found = ReactCallGuarded(
      [&] { return Format("TKrnReactAlarmInfo.GetAllAlarmByExecId(idExec = %d):", idExec); }, false, [&] {
        TReactReadGuard guard(mutex, 7);
        for (const auto& alarm : cacheAlarmreact) {
          if (std::any_of(alarm->execs.begin(), alarm->execs.end(),
                          [idExec](const TAlarmreactExec& e) { return e.idExec == idExec; }))
            arrAlarmInfo.push_back({alarm->idAlarm, alarm->idCust, alarm->idDevice});
        }
        return !arrAlarmInfo.empty();
      });
  if (!found) arrAlarmInfo.clear();
  return found;
}

bool TKrnCacheAlarmreact::GetAllAlarmreacts4MpoWeb(std::string_view, TArrReactInfoAlarm& arrResult) {
  arrResult.clear();
  const bool found =
      ReactCallGuarded([] { return std::string("TKrnCacheAlarmreact.GetAllAlarmreacts4MpoWeb:"); }, false, [&] {
        TKrnCacheReactexec* execs = KrnCacheReactexec();
        TKrnCacheReactLinkAlarm* links = KrnCacheReactLinkAlarm();
        if (execs == nullptr || links == nullptr) return false;
        TArrReactInfoAlarm crewLinks;
        for (const std::int32_t crew : execs->GetAllReactByType(kExecTypeCrew)) {
          links->Get(crew, crewLinks);
          for (const TReactLinkAlarm& link : crewLinks) {
            if (link.idCust > 0 && (link.state & (kReactCompleted | kReactClosed)) == 0) arrResult.push_back(link);
          }
        }
        return !arrResult.empty();
      });
  if (!found) arrResult.clear();
  return found;
}

bool TKrnCacheAlarmreact::GetAllCustByYxolIdent(std::string_view yxolIdent, TArrReactInfoAlarm& arrResult) {
  arrResult.clear();
  const bool found = ReactCallGuarded(
      [&] { return Format("TKrnReactAlarmInfo.GetAllCustByYxolIdent(yxolIdent = %s):", yxolIdent); }, false, [&] {
        TKrnCacheReactexec* execs = KrnCacheReactexec();
        TKrnCacheReactLinkAlarm* links = KrnCacheReactLinkAlarm();
        if (execs == nullptr || links == nullptr) return false;
        TArrReactInfoAlarm crewLinks;
        for (const std::int32_t crew : execs->GetAllReactByYxolIdent(yxolIdent)) {
          links->Get(crew, crewLinks);
          arrResult.insert(arrResult.end(), crewLinks.begin(), crewLinks.end());
        }
        return !arrResult.empty();
      });
  if (!found) arrResult.clear();
  return found;
}

bool TKrnCacheAlarmreact::DoLogAllAlarmActionInfo(std::int32_t idCust, std::string_view CustNum,
                                                  std::string_view LogName) {
  ReactCallGuarded([] { return std::string("TKrnCacheAlarmreact.DoLogAllAlarmActionInfo"); }, false, [&] {
    const auto line = [&](const std::string& Text) { WriteToNamedLog(LogName, Text, true, 0); };
    line(">>>>>> №" + std::string(CustNum) + " " + DateTimeToStr(KrnNow()) + ">>>>>>>");
    {
      TReactReadGuard guard(mutex, 0);
      TKrnCacheReactexec* execs = KrnCacheReactexec();
      for (auto it = cacheAlarmreact.rbegin(); it != cacheAlarmreact.rend(); ++it) {
        const TAlarmreact& alarm = **it;
        if (alarm.idCust != idCust || alarm.idCust == kMobileObjectCard) continue;
        line(Format(" idAlarm=%d, \"%s\",dtOffset=%d,count(PAlarmreactExec)=%d", alarm.idAlarm,
                    DateTimeToStr(alarm.dtEvent), alarm.dtOffset, static_cast<std::int32_t>(alarm.execs.size())));
        for (auto e = alarm.execs.rbegin(); e != alarm.execs.rend(); ++e) {
          line(Format("  idExec=%d,typeExec=%d,state:=%X,idRecord=%d,Count(TAlarmreactExecAct)=%d", e->idExec,
                      e->typeExec, e->state, e->idRecord, static_cast<std::int32_t>(e->actions.size())));
          if (const std::optional<TExecInfo> info = execs != nullptr ? execs->Get(e->idExec) : std::nullopt) {
            line(Format("    IsActibe=%d,execType=%d,name=\"%s\",state=\"%s\",yxolIdent=\"%s\"", +info->isActive,
                        +info->execType, info->GetName(), info->GetState(), info->GetYxolIdent()));
          }
          for (auto a = e->actions.rbegin(); a != e->actions.rend(); ++a) {
            line(Format("      %s,act=\"%s\",com=\"%s\",dtOffset=%d,idOper=%d", DateTimeToStr(a->dt),
                        KrnEventCodeToStr(a->action), a->GetComment(), +a->dtOffset, +a->idOper));
          }
        }
      }
    }
    line("<<<<<< №" + std::string(CustNum) + " " + DateTimeToStr(KrnNow()) + "<<<<<<<");
    return false;
  });
  return false;
}

}  // namespace qardoa::krn
