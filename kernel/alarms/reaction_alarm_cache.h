// The reaction alarms: kernel alarms to which crews (280) or reaction organisations (360)
// were called, with each executor's state word and recorded actions, and the action state
// machine that moves them. The database work is the caller's: it hands in callbacks that
// the cache calls at fixed points, under the cache's lock. Changes for the workstations and
// web clients are collected in the caller's lists. One instance per kernel process,
// reached through KrnCacheAlarmreact().
//
// Lock order: this cache's lock first, then the executor or alarm-link cache's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/alarms/reaction_link_cache.h"
#include "kernel/alarms/reaction_lock.h"
#include "kernel/alarms/reaction_queries.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/handler_records.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// An action of an executor: an event code.
using TAlarmreactExecAction = std::uint16_t;

// Executor state bits.
inline constexpr std::uint16_t kReactAccepted = 0x0001;
inline constexpr std::uint16_t kReactRejected = 0x0002;
inline constexpr std::uint16_t kReactClosed = 0x0004;
inline constexpr std::uint16_t kReactFinished = 0x0008;
inline constexpr std::uint16_t kReactCompleted = 0x0010;
inline constexpr std::uint16_t kReactRemoved = 0x0040;
inline constexpr std::uint16_t kReactClosedCompleted = 0x0080;
inline constexpr std::uint16_t kReactDecisionAsked = 0x0100;
inline constexpr std::uint16_t kReactDecisionToView = 0x0200;
inline constexpr std::uint16_t kReactArrived = 0x0400;
inline constexpr std::uint16_t kReactEndAsked = 0x0800;
inline constexpr std::uint16_t kReactEndConfirmed = 0x1000;
inline constexpr std::uint16_t kReactDriveBy = 0x2000;
inline constexpr std::uint16_t kReactDelivered = 0x4000;
inline constexpr std::uint16_t kReactOnRoute = 0x8000;

// Client application codes of the change tree.
inline constexpr std::int16_t kReactProgMpoWeb = 18;
inline constexpr std::int16_t kReactProgSecurityWeb = 27;

#pragma pack(push, 1)
// One recorded action. Times are UTC with the local offset in whole minutes.
struct TAlarmreactExecAct {
  TDateTime dt = 0;
  std::int32_t dtOffset = 0;
  std::int32_t idOper = -1;
  std::uint32_t idEvent = 0;
  TAlarmreactExecAction action = 0;
  TShortStr<200> fcomment{};

  std::string GetComment() const { return fcomment.Get(); }
  void SetComment(std::string_view Text) { fcomment.Set(Text); }
};
#pragma pack(pop)
static_assert(sizeof(TAlarmreactExecAct) == 223);

// One executor on one alarm.
struct TAlarmreactExec {
  std::int32_t idExec = 0;
  std::uint16_t typeExec = 0;
  std::uint16_t state = 0;
  std::int32_t idRecord = 0;
  std::vector<TAlarmreactExecAct> actions;  // oldest first

  bool HasAction(TAlarmreactExecAction Code) const;
};

// One reaction alarm; idCust kMobileObjectCard marks a mobile object's alarm.
struct TAlarmreact {
  std::uint32_t idAlarm = 0;
  std::int32_t idCust = 0;
  std::int32_t idDevice = 0;
  TDateTime dtEvent = 0;  // UTC
  std::int32_t dtOffset = 0;
  std::vector<TAlarmreactExec> execs;  // in calling order
};

enum TActionPacketType : std::uint8_t { aptUnknown = 0, aptDelete = 1, aptAdd = 2, aptEdit = 3 };

// One change for the duty-officer workstations. exec carries idExec, state and one action
// (code, comment, dt, idOper).
struct TAlarmreactUpd {
  TActionPacketType actionPacket = aptUnknown;
  bool success = false;
  std::uint32_t idAlarm = 0;
  std::int32_t idCust = 0;
  std::int32_t idDevice = 0;
  TDateTime dtEvent = 0;
  std::int32_t dtOffset = 0;
  TAlarmreactExec exec;
};
using TArrAlarmreactUpd = std::vector<TAlarmreactUpd>;
using TArrProgActionReact = std::vector<TRecProgActionReact>;

// The caller's database and event work.
using TAlarmreactDBFunc_Add = std::function<bool(std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idCust,
                                                 std::int32_t idDevice, TDateTime dtEvent, std::int32_t dtOffset)>;
using TAlarmreactDBFunc_Action =
    std::function<bool(std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idOper, TDateTime dt,
                       std::int32_t dtOffset, std::uint16_t code, const std::string& comment, std::int32_t& idAction)>;
using TAlarmreactDBFunc_Archive =
    std::function<bool(std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec)>;
using TAlarmreactEventFunc =
    std::function<bool(std::uint32_t& alarmid, std::int32_t reactId, std::int32_t custId, std::int32_t deviceId,
                       std::uint16_t action, std::int32_t operId, const std::string& comment,
                       std::uint32_t& eventId, bool updAlarm, std::uint32_t anId)>;
using TAlarmreactInfAlarmFunc = std::function<bool(bool isMPO, std::uint32_t alarmid, TDateTime& dtAlarm,
                                                   std::int32_t& objId, std::int32_t custId)>;
using TAlarmreactDBFunc_ActionSetEvId = std::function<bool(std::int32_t idAction, std::uint32_t idEvent)>;
using TAlarmreactDBFunc_ActionSetEvIdByAlarmId = std::function<bool(std::uint32_t AlarmId, std::uint32_t idEvent)>;
using TAlarmreactAutoEndAlarmFunc =
    std::function<void(std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t typeAction, TDateTime dt)>;
// Reads one alarm while the cache's lock is held shared.
using TAlarmreactCacheProc = std::function<void(const TAlarmreact& alarm)>;

// Where a change comes from: 0 replay at start, 1 the executor side, 2 a workstation,
// 3 the kernel's own decision.
using TReactOrigin = std::uint8_t;

class TKrnCacheAlarmreact {
 public:
  static constexpr std::int32_t kStartCapacity = 1024;
  static constexpr std::int32_t kCapacityStep = 1024;
  static constexpr std::int32_t kMaxCapacity = 131072;

  using TActionUpdateEvId = TAlarmreactDBFunc_ActionSetEvIdByAlarmId;

  TKrnCacheAlarmreact();
  ~TKrnCacheAlarmreact();
  TKrnCacheAlarmreact(const TKrnCacheAlarmreact&) = delete;
  TKrnCacheAlarmreact& operator=(const TKrnCacheAlarmreact&) = delete;

  // Calls an executor to an alarm, creating the alarm when needed.
  bool Add(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm, const TAlarmreactDBFunc_Add& dbfuncAdd,
           const TAlarmreactDBFunc_Action& dbfuncAction, const TAlarmreactDBFunc_Archive& dbfuncArchive,
           const TAlarmreactEventFunc& evfunc, const TAlarmreactInfAlarmFunc& infAlarmfunc,
           const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId, TDateTime dtEvent, std::int32_t dtOffset,
           std::uint32_t idAlarm, std::uint32_t idEvent, std::int32_t idCust, std::int32_t idExec,
           std::int32_t idOper, std::int32_t idDevice, TDateTime dtSetEvent);
  // One action of one executor on one alarm at the given time.
  bool SetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                 const TAlarmreactDBFunc_Action& dbfuncAction, const TAlarmreactDBFunc_Archive& dbfuncArchive,
                 const TAlarmreactEventFunc& evfunc, TDateTime dt,
                 const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId, std::uint32_t idAlarm,
                 std::uint32_t idEvent, std::int32_t idExec, TAlarmreactExecAction action,
                 const TAlarmreactAutoEndAlarmFunc& autoEndFunc, std::int32_t idOper, const std::string& comment,
                 std::int32_t dtOffset, TReactOrigin mode);
  // The same now.
  bool SetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                 const TAlarmreactDBFunc_Action& dbfuncAction, const TAlarmreactDBFunc_Archive& dbfuncArchive,
                 const TAlarmreactEventFunc& evfunc, const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId,
                 std::uint32_t idAlarm, std::int32_t idExec, TAlarmreactExecAction action,
                 const TAlarmreactAutoEndAlarmFunc& autoEndFunc, TReactOrigin mode, std::int32_t idOper,
                 const std::string& comment);
  // One action now for every executor of the wanted kinds on every alarm of a card or
  // mobile object; they share the first event logged.
  bool MassSetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                     const TAlarmreactDBFunc_Action& dbfuncAction, const TAlarmreactDBFunc_Archive& dbfuncArchive,
                     const TAlarmreactEventFunc& evfunc,
                     const TAlarmreactDBFunc_ActionSetEvId& dbfuncActionSetEvId, std::int32_t idCust,
                     std::int32_t idDevice, TAlarmreactExecAction action, std::int32_t idOper, std::uint32_t& idEvent,
                     const TAlarmreactAutoEndAlarmFunc& autoEndFunc, TReactOrigin mode, const std::string& comment,
                     bool findReact, bool findGz);

  // Queries: copies taken under the shared lock.
  std::optional<TAlarmreact> Get(std::uint32_t idAlarm);
  std::optional<TAlarmreactExec> GetAlarmExec(std::uint32_t idAlarm, std::int32_t idExec);
  std::int32_t GetCount() const noexcept { return cacheAlarmreactCount.load(std::memory_order_relaxed); }
  // proc for alarm idAlarm, or for every alarm in id order when idAlarm is 0.
  void ProcessAlarmreacts(std::string_view thrname, const TAlarmreactCacheProc& proc, std::uint32_t idAlarm);
  // {alarm, executor, executor type} of the card's alarms (card rule A).
  bool GetAllAlarmByCustIdAndDeviceId(std::int32_t idCust, std::int32_t idDevice, T3I64A& arrAlarmInfo,
                                      bool findReact, bool findGz, bool ignoreCancelHalvek);
  // The same with the code of the executor's newest action (0 for none).
  bool GetAllAlarmByCustIdAndDeviceId(std::int32_t idCust, std::int32_t idDevice, T4IA& arrAlarmInfo,
                                      bool findReact, bool findGz, bool ignoreCancelHalvek);
  std::uint32_t GetAlarmIdByCustIdAndDeviceIdAndExecId(std::int32_t idCust, std::int32_t idDevice,
                                                       std::int32_t idExec, bool ignoreCancelHalvek);
  bool GetLatestAlarmActionInfo(std::int32_t idCust, std::int32_t idDevice, std::string& EvInfo,
                                std::string& AuxInfo, std::string& RName, bool ignoreCancelHalvek_Completed);
  bool GetLatestAlarmActionInfo2(std::int32_t idCust, std::int32_t idDevice, std::int32_t& AState,
                                 std::int32_t& AnAction, std::uint32_t& AnAlarmId);
  bool TryToFindSourceAlarmId(std::uint32_t AlarmId, T3I64A& arrAlarmInfo);
  bool TryToFindSourceAlarmId(std::uint32_t AlarmId, std::int32_t idCust, std::int32_t idDevice,
                              std::uint32_t& SrcAlarmId);
  bool TryToFindLatestAlarm(std::uint32_t InitAlarmId, Tabu& EventIds);
  // Points the newest action of every open executor that refers to OldAlarmId at
  // NewAlarmId; the database callback runs after the lock is released.
  bool TryUpdateLastEventId(std::uint32_t OldAlarmId, std::uint32_t NewAlarmId, std::int32_t ActionCode,
                            const TActionUpdateEvId& dbfuncActionUpdateEvId);
  bool GetAllAlarmByExecId(std::int32_t idExec, T3I64A& arrAlarmInfo);
  bool GetAllAlarmreacts4MpoWeb(std::string_view thrname, TArrReactInfoAlarm& arrResult);
  bool GetAllCustByYxolIdent(std::string_view yxolIdent, TArrReactInfoAlarm& arrResult);
  bool DoLogAllAlarmActionInfo(std::int32_t idCust, std::string_view CustNum, std::string_view LogName);

  // Body 16720: every reaction alarm with its open executors and their actions.
  bool GetAllAlarmreacts4Halvek(std::uint8_t ver, std::string_view thrname, TKrnMemoryStream& ms);
  // One change record of body 16721; numAlarm is the caller's running count.
  static bool InfoAlarmPacketHalvek(TActionPacketType actionPacket, TKrnMemoryStream& ms, std::int32_t& numAlarm,
                                    bool supplement, std::uint32_t idAlarm, std::int32_t idExec,
                                    std::int32_t idCust, std::int32_t idDevice, std::uint16_t state,
                                    TDateTime dtEvent, std::int32_t dtEventOffset, std::uint16_t cntAction,
                                    std::uint16_t action, TDateTime dtAction, std::int32_t dtActionOffset,
                                    const std::string& comment, std::int32_t idOper);

 private:
  struct TSetActionArgs;

  bool _SetAction(TArrProgActionReact& arrUpd, TAlarmreactUpd& upd, const TSetActionArgs& args,
                  TAlarmreactExec* exec, std::uint32_t& idEvent);
  bool _MassSetAction(TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm, const TSetActionArgs& base,
                      std::int32_t idCust, std::int32_t idDevice, std::uint32_t& idEvent, bool findReact,
                      bool findGz);
  bool _Del(std::uint32_t idAlarm, std::int32_t idExec);
  TAlarmreact* _Get(std::uint32_t idAlarm, std::int32_t* index = nullptr);
  TAlarmreactExec* _GetExec(std::uint32_t idAlarm, std::int32_t idExec);
  TAlarmreact* _Insert(std::unique_ptr<TAlarmreact> alarm);
  void _FireAutoEnd(const TSetActionArgs& args, const TAlarmreactExec& exec);

  TReactCacheLock mutex;
  std::vector<std::unique_ptr<TAlarmreact>> cacheAlarmreact;  // by unsigned idAlarm
  std::int32_t cacheAlarmreactCapacity = kStartCapacity;
  std::atomic<std::int32_t> cacheAlarmreactCount{0};
};

// The process's instance; null before CreateReactCaches and after FreeReactCaches.
TKrnCacheAlarmreact* KrnCacheAlarmreact() noexcept;

// Creates the alarm-link, reaction-alarm and executor caches, in that order, when they do
// not exist yet; the kernel's cache start calls it.
void CreateReactCaches();
// Frees them in the same order; the kernel's cache stop calls it.
void FreeReactCaches();

}  // namespace qardoa::krn
