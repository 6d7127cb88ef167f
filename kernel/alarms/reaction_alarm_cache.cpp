#include "kernel/alarms/reaction_alarm_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "framework/base/format.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/links/dispatch_alarm_status.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

// The values of one action that _SetAction passes along.
struct TKrnCacheAlarmreact::TSetActionArgs {
  const TAlarmreactDBFunc_Action& dbfuncAction;
  const TAlarmreactDBFunc_Archive& dbfuncArchive;
  const TAlarmreactEventFunc& evfunc;
  const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId;
  const TAlarmreactAutoEndAlarmFunc* autoEndFunc;  // may be absent
  TDateTime dt;
  std::int32_t dtOffset;
  std::uint32_t idAlarm;
  TAlarmreactExecAction action;
  std::int32_t idOper;
  const std::string& comment;
  TReactOrigin mode;
};

namespace {

bool AlarmreactLogOn() { return CacheReactLogOn.load(std::memory_order_relaxed); }
void AlarmreactLog(const std::string& Text) { WriteCacheReactLog(Text); }

// What an action does besides changing the state word.
enum TReactActionFlag : std::uint8_t {
  rafInfo = 0x01,        // informational: subject to the origin check
  rafArchive = 0x02,     // archives the executor's work
  rafDelete = 0x04,      // the workstation removes the executor
  rafEndsCall = 0x08,    // ends the crew call
  rafKeepsAlarm = 0x10,  // the kernel alarm stays
  rafEmergencyEnd = 0x20,  // for the emergency service also completes and archives
};

struct TReactActionRule {
  TAlarmreactExecAction code;
  std::uint16_t refuseIf;       // refused when the state has any of these
  std::uint16_t clear;
  std::uint16_t set;
  std::uint8_t flags;
  std::uint16_t recordIfClear;  // recorded only when the old state lacks these
  std::uint16_t recordIfSet;    // recorded only when the old state has these
  std::uint16_t newType;        // the executor type the action sets; 0 none
};

// The action table of the state machine, sorted by code.
constexpr std::array<TReactActionRule, 41> kReactActionRules = {{
    {751, 0, 0, 0, rafInfo, 0, 0, 0},
    {752, 0, 0, 0, rafInfo, 0, 0, 0},
    {754, 0, 0, 0, rafInfo, 0, 0, 0},
    {755, 0, 0, 0, rafInfo, 0, 0, 0},
    {756, 0, kReactDecisionAsked, kReactDecisionToView, rafInfo, 0, 0, 0},
    {757, 0, 0, 0, rafInfo, 0, 0, 0},
    {760, 0, 0, 0, rafInfo, 0, 0, 0},
    {761, 0, 0, kReactOnRoute, rafInfo, 0, 0, 0},
    {762, 0, 0, kReactDriveBy, rafInfo, 0, 0, 0},
    {763, 0, 0, kReactRejected, rafInfo, 0, 0, 0},
    {764, 0, 0, kReactDecisionAsked, rafInfo, kReactClosed, 0, 0},
    {765, 0, kReactDecisionToView, 0, rafInfo, 0, kReactDecisionToView, 0},
    {766, 0, 0, kReactEndAsked, rafInfo, kReactEndConfirmed, 0, 0},
    {767, 0, kReactEndAsked, kReactEndConfirmed, rafInfo, 0, kReactEndAsked, 0},
    {768, kReactCompleted, 0, kReactCompleted, rafArchive | rafEndsCall, 0, 0, 0},
    {769, kReactClosed, 0, kReactClosed | kReactRemoved, rafDelete | rafEndsCall, 0, 0, 0},
    {772, kReactCompleted, 0, kReactCompleted, rafArchive | rafEndsCall, 0, 0, 0},
    {780, 0, 0, 0, 0, 0, 0, kExecTypeCrew},
    {783, 0, 0, kReactArrived, rafInfo, 0, 0, 0},
    {921, 0, 0, kReactAccepted, rafInfo, 0, 0, 0},
    {1000, 0, 0, 0, 0, 0, 0, kExecTypeOrganisation},
    {1002, 0, 0, kReactDelivered, 0, kReactDelivered, 0, 0},
    {1003, 0, 0, kReactAccepted, rafInfo, 0, 0, 0},
    {1004, 0, 0, 0, rafInfo, 0, 0, 0},
    {1005, 0, 0, 0, rafInfo, 0, 0, 0},
    {1006, 0, 0, 0, rafInfo, 0, 0, 0},
    {1007, 0, kReactDecisionAsked, kReactDecisionToView, rafInfo, 0, 0, 0},
    {1008, 0, 0, kReactRejected, rafInfo, 0, 0, 0},
    {1009, kReactClosed, 0, kReactClosed, rafArchive | rafDelete | rafKeepsAlarm, 0, 0, 0},
    {1010, 0, 0, kReactFinished, rafEmergencyEnd, 0, 0, 0},
    {1011, 0, 0, 0, rafInfo, 0, 0, 0},
    {1012, kReactClosed, 0, kReactClosed, rafArchive | rafDelete, 0, 0, 0},
    {1014, 0, 0, kReactCompleted, rafArchive, 0, 0, 0},
    {1015, 0, 0, kReactClosed | kReactRemoved, rafDelete, 0, 0, 0},
    {1016, 0, 0, kReactDecisionAsked, rafInfo, kReactClosed, 0, 0},
    {1017, 0, kReactDecisionToView, 0, rafInfo, 0, kReactDecisionToView, 0},
    {1018, 0, 0, 0, rafInfo, 0, 0, 0},
    {1019, kReactCompleted, 0, kReactCompleted, rafArchive, 0, 0, 0},
    {2016, kReactClosed, 0, kReactClosed, rafArchive | rafDelete | rafEndsCall | rafKeepsAlarm, 0, 0, 0},
    {2017, kReactClosed, 0, kReactClosed, rafArchive | rafDelete | rafEndsCall, 0, 0, 0},
    {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
}};
static_assert(std::is_sorted(kReactActionRules.begin(), kReactActionRules.end(),
                             [](const TReactActionRule& A, const TReactActionRule& B) { return A.code < B.code; }));

const TReactActionRule* ReactRuleOf(TAlarmreactExecAction Code) {
  const auto at = std::lower_bound(kReactActionRules.begin(), kReactActionRules.end() - 1, Code,
                                   [](const TReactActionRule& R, TAlarmreactExecAction C) { return R.code < C; });
  return at != kReactActionRules.end() - 1 && at->code == Code ? &*at : nullptr;
}

// Now as UTC and the local offset in whole minutes, truncated toward zero.
void ReactNowUtc(TDateTime& Utc, std::int32_t& Offset) {
  const TDateTime local = KrnNow();
  Utc = KrnLocalToUTC(local);
  Offset = static_cast<std::int32_t>(std::llround((local - Utc) * 86400.0) / 60);
}

std::vector<TRecAlarmActionReact>& ReactTreeList(TArrProgActionReact& Tree, std::int16_t Prog,
                                                 std::uint16_t TypeExec, std::uint8_t TypeAction) {
  auto prog = std::find_if(Tree.begin(), Tree.end(), [&](const TRecProgActionReact& p) { return p.typeProg == Prog; });
  if (prog == Tree.end()) {
    Tree.push_back({Prog, {}});
    prog = Tree.end() - 1;
  }
  auto exec = std::find_if(prog->arrExec.begin(), prog->arrExec.end(),
                           [&](const TRecExecReact& e) { return e.typeExec == TypeExec; });
  if (exec == prog->arrExec.end()) {
    prog->arrExec.push_back({TypeExec, {}});
    exec = prog->arrExec.end() - 1;
  }
  auto act = std::find_if(exec->arrAct.begin(), exec->arrAct.end(),
                          [&](const TRecActionReact& a) { return a.typeAction == TypeAction; });
  if (act == exec->arrAct.end()) {
    exec->arrAct.push_back({TypeAction, {}});
    act = exec->arrAct.end() - 1;
  }
  return act->arrInfo;
}

TRecAlarmActionReact* ReactTreeFind(std::vector<TRecAlarmActionReact>& List, std::uint32_t idAlarm,
                                    std::int32_t idExec) {
  for (TRecAlarmActionReact& e : List)
    if (e.idAlarm == idAlarm && e.idExec == idExec) return &e;
  return nullptr;
}

std::string SetActionPlace(std::uint32_t idAlarm, std::int32_t idExec, std::int32_t action,
                           const std::string& comment, std::string_view Routine) {
  return Format("TKrnCacheAlarmreact.%s(idAlarm = %u; idExeс = %d; action = %d; comment = \"%s\"):", Routine,
                idAlarm, idExec, action, comment);
}

std::unique_ptr<TKrnCacheReactLinkAlarm> ReactLinkOwner;
std::unique_ptr<TKrnCacheAlarmreact> ReactAlarmOwner;
std::unique_ptr<TKrnCacheReactexec> ReactExecOwner;
std::atomic<TKrnCacheReactLinkAlarm*> ReactLinkInstance{nullptr};
std::atomic<TKrnCacheAlarmreact*> ReactAlarmInstance{nullptr};
std::atomic<TKrnCacheReactexec*> ReactExecInstance{nullptr};
std::mutex ReactCachesLifeLock;

}  // namespace

bool TAlarmreactExec::HasAction(TAlarmreactExecAction Code) const {
  return std::any_of(actions.begin(), actions.end(), [Code](const TAlarmreactExecAct& a) { return a.action == Code; });
}

TKrnCacheAlarmreact::TKrnCacheAlarmreact() : mutex("TKrnCacheAlarmreact", TReactCacheLock::TRank::Outer) {
  cacheAlarmreact.reserve(kStartCapacity);
}

TKrnCacheAlarmreact::~TKrnCacheAlarmreact() {
  try {
    cacheAlarmreact.clear();
  } catch (const std::exception& e) {
    KrnLogError("TKrnAlarmreact.Destroy", e.what());
  }
}

TAlarmreact* TKrnCacheAlarmreact::_Get(std::uint32_t idAlarm, std::int32_t* index) {
  const bool log = AlarmreactLogOn();
  if (log) AlarmreactLog("Начали TKrnCacheAlarmreact._Get:");
  const auto at = std::lower_bound(cacheAlarmreact.begin(), cacheAlarmreact.end(), idAlarm,
                                   [](const std::unique_ptr<TAlarmreact>& a, std::uint32_t id) { return a->idAlarm < id; });
  if (index != nullptr) *index = static_cast<std::int32_t>(at - cacheAlarmreact.begin());
  TAlarmreact* found = at != cacheAlarmreact.end() && (*at)->idAlarm == idAlarm ? at->get() : nullptr;
  if (log) {
    if (found != nullptr)
      AlarmreactLog(Format("  Нашли в кэше krnReactAlarmInfoIdx запись с idAlarm = %u", idAlarm));
    AlarmreactLog("Закончили TKrnCacheAlarmreact._Get");
  }
  return found;
}

TAlarmreactExec* TKrnCacheAlarmreact::_GetExec(std::uint32_t idAlarm, std::int32_t idExec) {
  TAlarmreact* alarm = _Get(idAlarm);
  if (alarm == nullptr) return nullptr;
  for (TAlarmreactExec& e : alarm->execs)
    if (e.idExec == idExec) return &e;
  return nullptr;
}

TAlarmreact* TKrnCacheAlarmreact::_Insert(std::unique_ptr<TAlarmreact> alarm) {
  std::int32_t at = 0;
  _Get(alarm->idAlarm, &at);
  TAlarmreact* raw = alarm.get();
  cacheAlarmreact.insert(cacheAlarmreact.begin() + at, std::move(alarm));
  cacheAlarmreactCount.store(static_cast<std::int32_t>(cacheAlarmreact.size()), std::memory_order_relaxed);
  return raw;
}

bool TKrnCacheAlarmreact::Add(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                              const TAlarmreactDBFunc_Add& dbfuncAdd, const TAlarmreactDBFunc_Action& dbfuncAction,
                              const TAlarmreactDBFunc_Archive& dbfuncArchive, const TAlarmreactEventFunc& evfunc,
                              const TAlarmreactInfAlarmFunc& infAlarmfunc,
                              const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId, TDateTime dtEvent,
                              std::int32_t dtOffset, std::uint32_t idAlarm, std::uint32_t idEvent,
                              std::int32_t idCust, std::int32_t idExec, std::int32_t idOper, std::int32_t idDevice,
                              TDateTime dtSetEvent) {
  if (idCust < 0 && idDevice < 0) {
    WriteCacheReactLog(
        Format("Ошибка создания тревоги реагирования для карточки с idCust = %d, idDevice = %d", idCust, idDevice));
    return false;
  }
  const std::uint32_t askedAlarm = idAlarm;
  return ReactCallGuarded(
      [&] { return Format("TKrnCacheAlarmreact.Add(idCust = %d; idAlarm = %u):", idCust, askedAlarm); }, false, [&] {
        const bool log = AlarmreactLogOn();
        if (log) AlarmreactLog("Начали TKrnCacheAlarmreact.Add:");
        bool result = false;
        {
          TReactWriteGuard guard(mutex, 3);
          std::uint32_t eventId = idEvent;
          TAlarmreact* alarm = nullptr;
          // A repeated call of the same executor asks for a new alarm.
          if (_GetExec(idAlarm, idExec) != nullptr) {
            idAlarm = 0;
          } else {
            alarm = _Get(idAlarm);
          }
          TKrnCacheReactexec* execs = KrnCacheReactexec();
          const std::optional<std::uint16_t> cachedType = execs != nullptr ? execs->GetType(idExec) : std::nullopt;
          const TAlarmreactExecAction calling = cachedType == kExecTypeCrew ? 780 : 1000;
          // Once the calling action created the alarm's event, it is not logged again.
          static const TAlarmreactEventFunc kNoEvent = [](std::uint32_t&, std::int32_t, std::int32_t, std::int32_t,
                                                          std::uint16_t, std::int32_t, const std::string&,
                                                          std::uint32_t&, bool, std::uint32_t) { return false; };
          const TAlarmreactEventFunc* ev = &evfunc;
          if (alarm == nullptr) {
            if (static_cast<std::int32_t>(cacheAlarmreact.size()) + 1 >= cacheAlarmreactCapacity) {
              if (cacheAlarmreactCapacity + kCapacityStep > kMaxCapacity) return false;
              cacheAlarmreactCapacity += kCapacityStep;
              cacheAlarmreact.reserve(static_cast<std::size_t>(cacheAlarmreactCapacity));
            }
            if (log)
              AlarmreactLog(Format("  Пытаемся добавить в кэш cacheAlarmreact запись с idAlarm = %u; idCust = %d",
                                   idAlarm, idCust));
            bool created = idAlarm != 0;
            if (idAlarm == 0) {
              created = evfunc(idAlarm, idExec, idCust, idDevice, calling, idOper, std::string(), eventId, true, 0) &&
                        idAlarm != 0;
              ev = &kNoEvent;
            }
            if (!created) {
              WriteCacheReactLog(Format("Ошибка создания тревоги для карточки с idCust = %d", idCust));
              return false;
            }
            // An id of an alarm still cached takes the executor beside the others.
            alarm = _Get(idAlarm);
            if (alarm != nullptr && _GetExec(idAlarm, idExec) != nullptr) {
              WriteCacheReactLog(Format("Ошибка создания тревоги для карточки с idCust = %d", idCust));
              return false;
            }
            if (alarm == nullptr) {
              infAlarmfunc(idCust == kMobileObjectCard, idAlarm, dtEvent, idDevice, idCust);
              auto created_alarm = std::make_unique<TAlarmreact>();
              created_alarm->idAlarm = idAlarm;
              created_alarm->idCust = idCust;
              created_alarm->idDevice = idDevice;
              created_alarm->dtEvent = dtEvent;
              created_alarm->dtOffset = dtOffset;
              alarm = _Insert(std::move(created_alarm));
            }
            if (log) {
              AlarmreactLog(Format("  Добавили/Обновили в кэш cacheAlarmreact запись с idAlarm = %u; idCust = %d",
                                   idAlarm, idCust));
              AlarmreactLog(Format("  Сейчас в кэше cacheAlarmreact записей = %d",
                                   static_cast<std::int32_t>(cacheAlarmreact.size())));
            }
          }
          result = true;
          TAlarmreactExec fresh;
          fresh.idExec = idExec;
          alarm->execs.push_back(std::move(fresh));
          TAlarmreactExec* exec = &alarm->execs.back();
          if (!dbfuncAdd(alarm->idAlarm, idExec, alarm->idCust, alarm->idDevice, alarm->dtEvent, alarm->dtOffset))
            return result;
          TAlarmreactUpd& upd = arrInfoAlarm.emplace_back();
          upd.actionPacket = aptAdd;
          upd.idAlarm = alarm->idAlarm;
          upd.idCust = alarm->idCust;
          upd.idDevice = alarm->idDevice;
          upd.dtEvent = alarm->dtEvent;
          upd.dtOffset = alarm->dtOffset;
          upd.exec.idExec = exec->idExec;
          upd.exec.state = exec->state;
          TDateTime dt = 0;
          std::int32_t offset = 0;
          ReactNowUtc(dt, offset);
          if (dtSetEvent != 0) dt = dtSetEvent;
          const std::string noComment;
          const TSetActionArgs args{dbfuncAction, dbfuncArchive, *ev, dbfuncActionSetEvId, nullptr, dt, offset,
                                    alarm->idAlarm, calling, idOper, noComment, 2};
          _SetAction(arrUpd, upd, args, exec, eventId);
        }
        if (log) AlarmreactLog("Закончили TKrnCacheAlarmreact.Add");
        return result;
      });
}

bool TKrnCacheAlarmreact::SetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                                    const TAlarmreactDBFunc_Action& dbfuncAction,
                                    const TAlarmreactDBFunc_Archive& dbfuncArchive, const TAlarmreactEventFunc& evfunc,
                                    TDateTime dt, const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId,
                                    std::uint32_t idAlarm, std::uint32_t idEvent, std::int32_t idExec,
                                    TAlarmreactExecAction action, const TAlarmreactAutoEndAlarmFunc& autoEndFunc,
                                    std::int32_t idOper, const std::string& comment, std::int32_t dtOffset,
                                    TReactOrigin mode) {
  return ReactCallGuarded([&] { return SetActionPlace(idAlarm, idExec, action, comment, "SetAction"); }, false, [&] {
    const bool log = AlarmreactLogOn();
    if (log) AlarmreactLog("Начали TKrnCacheAlarmreact.Action:");
    bool result = false;
    {
      TReactWriteGuard guard(mutex, 2);
      TAlarmreactUpd& upd = arrInfoAlarm.emplace_back();
      upd.actionPacket = aptEdit;
      upd.idCust = -1;
      upd.idDevice = -1;
      if (const TAlarmreact* alarm = _Get(idAlarm)) {
        upd.idCust = alarm->idCust;
        upd.idDevice = alarm->idDevice;
      }
      std::uint32_t eventId = idEvent;
      const TSetActionArgs args{dbfuncAction, dbfuncArchive, evfunc, dbfuncActionSetEvId,
                                autoEndFunc ? &autoEndFunc : nullptr, dt, dtOffset, idAlarm, action, idOper,
                                comment, mode};
      result = _SetAction(arrUpd, upd, args, _GetExec(idAlarm, idExec), eventId);
    }
    if (log) AlarmreactLog("Закончили TKrnCacheAlarmreact.Action");
    return result;
  });
}

bool TKrnCacheAlarmreact::SetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                                    const TAlarmreactDBFunc_Action& dbfuncAction,
                                    const TAlarmreactDBFunc_Archive& dbfuncArchive, const TAlarmreactEventFunc& evfunc,
                                    const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId,
                                    std::uint32_t idAlarm, std::int32_t idExec, TAlarmreactExecAction action,
                                    const TAlarmreactAutoEndAlarmFunc& autoEndFunc, TReactOrigin mode,
                                    std::int32_t idOper, const std::string& comment) {
  TDateTime dt = 0;
  std::int32_t offset = 0;
  ReactNowUtc(dt, offset);
  return SetAction(arrUpd, arrInfoAlarm, dbfuncAction, dbfuncArchive, evfunc, dt, dbfuncActionSetEvId, idAlarm, 0,
                   idExec, action, autoEndFunc, idOper, comment, offset, mode);
}

bool TKrnCacheAlarmreact::MassSetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                                        const TAlarmreactDBFunc_Action& dbfuncAction,
                                        const TAlarmreactDBFunc_Archive& dbfuncArchive,
                                        const TAlarmreactEventFunc& evfunc,
                                        const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId,
                                        std::int32_t idCust, std::int32_t idDevice, TAlarmreactExecAction action,
                                        std::int32_t idOper, std::uint32_t& idEvent,
                                        const TAlarmreactAutoEndAlarmFunc& autoEndFunc, TReactOrigin mode,
                                        const std::string& comment, bool findReact, bool findGz) {
  if (idCust <= 0 && idDevice <= 0) return false;
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheAlarmreact.MassSetAction(idCust = %d; action = %d; comment = \"%s\"):", idCust, action,
                      comment);
      },
      false, [&] {
        const bool log = AlarmreactLogOn();
        if (log) AlarmreactLog("Начали TKrnCacheAlarmreact.MassAction:");
        bool result = false;
        {
          TReactWriteGuard guard(mutex, 8);
          TDateTime dt = 0;
          std::int32_t offset = 0;
          ReactNowUtc(dt, offset);
          const TSetActionArgs base{dbfuncAction, dbfuncArchive, evfunc, dbfuncActionSetEvId,
                                    autoEndFunc ? &autoEndFunc : nullptr, dt, offset, 0, action, idOper, comment,
                                    mode};
          result = _MassSetAction(arrUpd, arrInfoAlarm, base, idCust, idDevice, idEvent, findReact, findGz);
        }
        if (log) AlarmreactLog("Закончили TKrnCacheAlarmreact.MassAction");
        return result;
      });
}

bool TKrnCacheAlarmreact::_MassSetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                                         const TSetActionArgs& base, std::int32_t idCust, std::int32_t idDevice,
                                         std::uint32_t& idEvent, bool findReact, bool findGz) {
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheAlarmreact._MassSetAction(idCust = %d; action = %d; comment = \"%s\"):", idCust,
                      base.action, base.comment);
      },
      false, [&] {
        // Actions may archive and remove executors: the walk goes over the pairs taken first.
        std::vector<std::pair<std::uint32_t, std::int32_t>> pairs;
        for (const auto& alarm : cacheAlarmreact) {
          if (!ReactAlarmOfCardA(alarm->idCust, alarm->idDevice, idCust, idDevice)) continue;
          for (const TAlarmreactExec& e : alarm->execs) pairs.emplace_back(alarm->idAlarm, e.idExec);
        }
        bool result = false;
        bool prepared = false;
        for (const auto& [alarmId, execId] : pairs) {
          if (!prepared) {
            TAlarmreactUpd& upd = arrInfoAlarm.emplace_back();
            upd.actionPacket = aptEdit;
            upd.idCust = idCust;
            upd.idDevice = idDevice;
            prepared = true;
          }
          std::int32_t type = -1;
          if (!ReactUseByReactGz(execId, findReact, findGz, type)) continue;
          TSetActionArgs args = base;
          args.idAlarm = alarmId;
          result = _SetAction(arrUpd, arrInfoAlarm.back(), args, _GetExec(alarmId, execId), idEvent);
          prepared = false;
        }
        return result;
      });
}

void TKrnCacheAlarmreact::_FireAutoEnd(const TSetActionArgs& args, const TAlarmreactExec& exec) {
  TKrnCacheReactexec* execs = KrnCacheReactexec();
  const std::optional<std::uint16_t> type = execs != nullptr ? execs->GetType(exec.idExec) : std::nullopt;
  std::uint16_t code = 0;
  if (type) {
    if (*type == kExecTypeCrew) {
      if (!exec.HasAction(921)) code = 772;
    } else if (!exec.HasAction(1002) && !exec.HasAction(1003)) {
      code = 1019;
    }
  } else if (exec.HasAction(780)) {
    code = 772;
  } else if (exec.HasAction(1000)) {
    code = 1019;
  }
  if (code != 0) (*args.autoEndFunc)(args.idAlarm, exec.idExec, code, AddMinutes(args.dtOffset, args.dt));
}

bool TKrnCacheAlarmreact::_SetAction(TArrProgActionReact& arrUpd, TAlarmreactUpd& upd, const TSetActionArgs& args,
                                     TAlarmreactExec* exec, std::uint32_t& idEvent) {
  const std::int32_t execId = exec != nullptr ? exec->idExec : 0;
  return ReactCallGuarded(
      [&] { return SetActionPlace(args.idAlarm, execId, args.action, args.comment, "_SetAction"); }, false, [&] {
        if (exec == nullptr) return false;
        const std::uint16_t oldState = exec->state;
        const std::uint16_t oldType = exec->typeExec;
        const TReactActionRule* rule = ReactRuleOf(args.action);
        if (rule == nullptr) return true;  // not an action of the table: nothing changes
        if ((oldState & rule->refuseIf) != 0) return false;
        std::uint16_t state = static_cast<std::uint16_t>((oldState & ~rule->clear) | rule->set);
        bool archive = (rule->flags & rafArchive) != 0;
        if ((rule->flags & rafEmergencyEnd) != 0 && exec->idExec == kExecEmergencyService) {
          state |= kReactCompleted;
          archive = true;
        }
        if (rule->newType != 0) exec->typeExec = rule->newType;
        if ((rule->flags & rafDelete) != 0) upd.actionPacket = aptDelete;
        const bool recorded = (oldState & rule->recordIfClear) == 0 &&
                              (rule->recordIfSet == 0 || (oldState & rule->recordIfSet) != 0);
        exec->state = state;
        if ((rule->flags & rafInfo) != 0) {
          if (args.mode == 2 && (state & kReactClosed) != 0) return false;
          if (args.mode == 1 && (state & kReactFinished) != 0) return false;
        }
        if ((state & kReactClosed) != 0 && (state & kReactCompleted) != 0) {
          state |= kReactClosedCompleted;
          exec->state = state;
        }
        if (args.autoEndFunc != nullptr && *args.autoEndFunc && state != oldState && (state & kReactClosed) != 0 &&
            (state & kReactCompleted) == 0 && (oldState & kReactClosed) == 0)
          _FireAutoEnd(args, *exec);
        if (!recorded) return true;

        TAlarmreactExecAct& act = exec->actions.emplace_back();
        act.dt = args.dt;
        act.dtOffset = args.dtOffset;
        act.idOper = args.idOper;
        act.action = args.action;
        act.idEvent = idEvent;
        act.SetComment(args.comment);
        if (AlarmreactLogOn())
          AlarmreactLog(Format(">SetAction: idCust = %d, idDevice = %d, idExec = %d, idAlarm = %u, action = %d, "
                               "idOper = %d",
                               upd.idCust, upd.idDevice, exec->idExec, args.idAlarm, args.action, args.idOper));
        std::int32_t idAction = -1;
        const bool written = args.dbfuncAction(args.idAlarm, exec->idExec, args.idOper, args.dt, args.dtOffset,
                                               args.action, args.comment, idAction);
        if (exec->typeExec != oldType || state != oldState) {
          if (TKrnCacheReactLinkAlarm* links = KrnCacheReactLinkAlarm())
            links->Add(exec->idExec, upd.idCust, upd.idDevice, args.idAlarm, state, args.dt, args.dtOffset);
        }
        if (!written) return true;

        const std::int32_t idExec = exec->idExec;
        SmpSendAlarmStatus(upd.idDevice, args.idAlarm, args.action, args.comment, [idExec] {
          TKrnCacheReactexec* execs = KrnCacheReactexec();
          return execs != nullptr ? execs->GetName(idExec) : std::string();
        });
        std::uint32_t anId = 0;
        for (auto a = exec->actions.rbegin(); a != exec->actions.rend(); ++a) {
          if (a->idEvent != 0) {
            anId = a->idEvent;
            break;
          }
        }
        // The event function may answer another kernel alarm; the reaction keeps its own id.
        std::uint32_t eventAlarm = args.idAlarm;
        std::uint32_t returnedEvent = idEvent;
        args.evfunc(eventAlarm, idExec, upd.idCust, upd.idDevice, args.action, args.idOper, args.comment,
                    returnedEvent, (rule->flags & rafKeepsAlarm) != 0 || (state & kReactClosed) == 0, anId);
        if (idEvent == 0) idEvent = returnedEvent;
        if (returnedEvent != 0 && idAction > 0) {
          args.dbfuncActionSetEvId(idAction, returnedEvent);
          exec->actions.back().idEvent = returnedEvent;
        }
        bool archived = false;
        if (archive) {
          std::int32_t idRecord = 0;
          archived = args.dbfuncArchive(idRecord, args.idAlarm, idExec);
          exec->idRecord = idRecord;
        }
        upd.success = true;
        upd.idAlarm = args.idAlarm;
        upd.exec.idExec = idExec;
        upd.exec.state = state;
        TAlarmreactExecAct shown{};
        shown.action = args.action;
        shown.SetComment(args.comment);
        shown.dt = args.dt;
        shown.idOper = args.idOper;
        upd.exec.actions.assign(1, shown);

        const std::uint16_t typeExec = exec->typeExec;
        const std::int32_t idRecord = exec->idRecord;
        if (upd.idCust > 0 && typeExec == kExecTypeCrew) {
          // All three first: a new entry moves the ones before it.
          for (const std::uint8_t type : {1, 2, 3}) ReactTreeList(arrUpd, kReactProgMpoWeb, kExecTypeCrew, type);
          auto& added = ReactTreeList(arrUpd, kReactProgMpoWeb, kExecTypeCrew, 1);
          auto& changed = ReactTreeList(arrUpd, kReactProgMpoWeb, kExecTypeCrew, 2);
          auto& removed = ReactTreeList(arrUpd, kReactProgMpoWeb, kExecTypeCrew, 3);
          const TAlarmreactExecAction a = args.action;
          if ((rule->flags & rafEndsCall) != 0 && (oldState & (kReactClosed | kReactCompleted)) == 0) {
            removed.push_back({args.idAlarm, idExec, upd.idCust});
          } else if (a == 780 || (a == 921 && (oldState & kReactAccepted) == 0)) {
            added.push_back({args.idAlarm, idExec, upd.idCust});
          } else if (a == 780 || a == 921 || a == 754 || a == 755 || a == 783) {
            changed.push_back({args.idAlarm, idExec, static_cast<std::int32_t>(a)});
          }
        }
        for (const std::uint8_t type : {2, 3}) ReactTreeList(arrUpd, kReactProgSecurityWeb, typeExec, type);
        auto& changed = ReactTreeList(arrUpd, kReactProgSecurityWeb, typeExec, 2);
        auto& removed = ReactTreeList(arrUpd, kReactProgSecurityWeb, typeExec, 3);
        if (archived) {
          if (TRecAlarmActionReact* entry = ReactTreeFind(removed, args.idAlarm, idExec)) {
            entry->varInfo = idRecord;
          } else {
            removed.push_back({args.idAlarm, idExec, idRecord});
          }
          _Del(args.idAlarm, idExec);  // exec is gone from here on
        } else if (ReactTreeFind(removed, args.idAlarm, idExec) == nullptr &&
                   ReactTreeFind(changed, args.idAlarm, idExec) == nullptr) {
          changed.push_back({args.idAlarm, idExec, 0});
        }
        return true;
      });
}

bool TKrnCacheAlarmreact::_Del(std::uint32_t idAlarm, std::int32_t idExec) {
  return ReactCallGuarded([&] { return Format("TKrnCacheAlarmreact._Del(idAlarm = %u; idExeс = %d):", idAlarm, idExec); },
                          false, [&] {
                            const bool log = AlarmreactLogOn();
                            if (log) AlarmreactLog("Начали TKrnCacheAlarmreact._Del:");
                            bool result = false;
                            std::int32_t index = 0;
                            if (TAlarmreact* alarm = _Get(idAlarm, &index)) {
                              auto exec = std::find_if(alarm->execs.begin(), alarm->execs.end(),
                                                       [idExec](const TAlarmreactExec& e) { return e.idExec == idExec; });
                              if (exec != alarm->execs.end()) {
                                if (log)
                                  AlarmreactLog(Format(
                                      "  Пытаемся удалить запись в кэше cacheAlarmreact с idAlarm = %u; idExec = %d",
                                      idAlarm, idExec));
                                alarm->execs.erase(exec);
                                if (TKrnCacheReactLinkAlarm* links = KrnCacheReactLinkAlarm())
                                  links->Del(idExec, alarm->idCust, alarm->idDevice, idAlarm);
                                result = true;
                              }
                              if (alarm->execs.empty()) {
                                if (log)
                                  AlarmreactLog(
                                      Format("  Пытаемся удалить запись в кэше cacheAlarmreact с idAlarm = %u", idAlarm));
                                cacheAlarmreact.erase(cacheAlarmreact.begin() + index);
                                cacheAlarmreactCount.store(static_cast<std::int32_t>(cacheAlarmreact.size()),
                                                           std::memory_order_relaxed);
                                if (log)
                                  AlarmreactLog(
                                      Format("  Удалили удалить запись в кэше cacheAlarmreact с idAlarm = %u", idAlarm));
                              }
                            }
                            if (log) AlarmreactLog("Закончили TKrnCacheAlarmreact._Del");
                            return result;
                          });
}

TKrnCacheAlarmreact* KrnCacheAlarmreact() noexcept { return ReactAlarmInstance.load(std::memory_order_acquire); }
TKrnCacheReactexec* KrnCacheReactexec() noexcept { return ReactExecInstance.load(std::memory_order_acquire); }
TKrnCacheReactLinkAlarm* KrnCacheReactLinkAlarm() noexcept {
  return ReactLinkInstance.load(std::memory_order_acquire);
}

void CreateReactCaches() {
  std::lock_guard lock(ReactCachesLifeLock);
  if (!ReactLinkOwner) {
    ReactLinkOwner = std::make_unique<TKrnCacheReactLinkAlarm>();
    ReactLinkInstance.store(ReactLinkOwner.get(), std::memory_order_release);
  }
  if (!ReactAlarmOwner) {
    ReactAlarmOwner = std::make_unique<TKrnCacheAlarmreact>();
    ReactAlarmInstance.store(ReactAlarmOwner.get(), std::memory_order_release);
  }
  if (!ReactExecOwner) {
    ReactExecOwner = std::make_unique<TKrnCacheReactexec>();
    ReactExecInstance.store(ReactExecOwner.get(), std::memory_order_release);
  }
}

void FreeReactCaches() {
  std::lock_guard lock(ReactCachesLifeLock);
  ReactLinkInstance.store(nullptr, std::memory_order_release);
  ReactLinkOwner.reset();
  ReactAlarmInstance.store(nullptr, std::memory_order_release);
  ReactAlarmOwner.reset();
  ReactExecInstance.store(nullptr, std::memory_order_release);
  ReactExecOwner.reset();
}

}  // namespace qardoa::krn
