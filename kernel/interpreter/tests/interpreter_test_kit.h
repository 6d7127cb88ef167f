// The interpreter's test kit, for this module's tests and the handlers' tests that follow:
// a device tree in the real object cache, a builder of message records, recorders of the
// calls the interpreter makes of its neighbours, and a dispatch table a test can put its
// own handlers into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/state_updates.h"
#include "kernel/interpreter/message_catalogue.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kAppObjId = 9001;
inline constexpr std::int32_t kCompId = 9002;

// Ids of the standard tree: a computer, a device with a link unit under it, two loops of the
// device, each node with its own card.
inline constexpr std::int32_t kComp = 10;
inline constexpr std::int32_t kDevice = 100;
inline constexpr std::int32_t kLoop1 = 101;
inline constexpr std::int32_t kLoop2 = 102;
inline constexpr std::int32_t kDeviceCard = 500;
inline constexpr std::int32_t kLoop1Card = 501;

// A message record filled field by field.
class MhrBuilder {
 public:
  explicit MhrBuilder(std::int32_t Code) { fRec.MsgCode = Code; fRec.MsgId = 77; }
  MhrBuilder& Op(std::int32_t Id) { fRec.OP_id = Id; return *this; }
  MhrBuilder& OpKind(std::int32_t Type, std::int32_t Subtype) {
    fRec.OPType = Type;
    fRec.OPSubtype = Subtype;
    return *this;
  }
  MhrBuilder& Cust(std::int32_t Id) { fRec.cust_id = Id; return *this; }
  MhrBuilder& CustState(std::int32_t State, std::int32_t StateEx) {
    fRec.Cust_Status = State;
    fRec.Cust_StatusEx = StateEx;
    return *this;
  }
  MhrBuilder& Loop(std::int32_t Id, std::int32_t Num = 0) {
    fRec.ShleifId = Id;
    fRec.ShleifNum = Num;
    return *this;
  }
  MhrBuilder& Slave(std::int32_t Id) { fRec.SlaveId = Id; return *this; }
  MhrBuilder& ComDev(std::int32_t Id, std::int32_t Type = 0, std::int32_t Subtype = 0) {
    fRec.ComDevId = Id;
    fRec.ComDevType = Type;
    fRec.ComDevSubtype = Subtype;
    return *this;
  }
  MhrBuilder& Event(std::int32_t Code, std::uint32_t Class = 0) {
    fRec.EventCode = Code;
    fRec.EventClass = Class;
    return *this;
  }
  MhrBuilder& ExResult(std::int32_t Value) { fRec.MHExResult = Value; return *this; }
  MhrBuilder& OperatorAnswer() { fRec.IsOperatorCmdAnswer = true; return *this; }
  MhrBuilder& Pin(std::int64_t Code) { fRec.PINCode = Code; return *this; }
  MhrBuilder& Xo(std::int32_t Id) { fRec.Cust_CurrentXoId = Id; return *this; }
  template <class TEdit>
  MhrBuilder& With(TEdit Edit) {
    Edit(fRec);
    return *this;
  }
  TKrnMsgHandlerRec Build() const { return fRec; }

 private:
  TKrnMsgHandlerRec fRec{};
};

// The calls of one neighbour operation noted by the pending bodies.
inline std::vector<TPendingCall> CallsOf(const std::vector<TPendingCall>& Calls, std::string_view Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& call : Calls)
    if (call.Name == Name) found.push_back(call);
  return found;
}

// One card state write queued for the deferred-SQL thread: the card and its SET list,
// without the state time.
struct TCardWrite {
  std::int32_t CardId;
  std::string Set;
  bool operator==(const TCardWrite&) const = default;
};

inline std::vector<TCardWrite> CardWritesOf(const std::vector<TQueuedKrnQuery>& Queries) {
  static constexpr std::string_view kHead = "update AnotherCust ";
  static constexpr std::string_view kTime = ",CUSTSTATUSUPDATEDT=";
  static constexpr std::string_view kWhere = " where id_cust=";
  std::vector<TCardWrite> found;
  for (const TQueuedKrnQuery& q : Queries) {
    const std::string& sql = q.Sql;
    const std::size_t time = sql.find(kTime);
    const std::size_t where = sql.rfind(kWhere);
    if (sql.rfind(kHead, 0) != 0 || time == std::string::npos || where == std::string::npos) continue;
    found.push_back({std::stoi(sql.substr(where + kWhere.size())),
                     sql.substr(kHead.size(), time - kHead.size())});
  }
  return found;
}

// The queued requests of one request code.
inline std::vector<TQueuedKrnRequest> RequestsOf(const std::vector<TQueuedKrnRequest>& Requests,
                                                 std::int32_t Code) {
  std::vector<TQueuedKrnRequest> found;
  for (const TQueuedKrnRequest& request : Requests)
    if (request.Code == Code) found.push_back(request);
  return found;
}

// The awaited-event list: records drops and answers the name of one awaited event.
class RecordingCockedEvents : public TCockedEventHandler {
 public:
  std::int32_t DropCockedByAECODECustId2(std::int32_t CustId, std::int32_t aeCode,
                                         std::int32_t DropMode) override {
    Drops.push_back({CustId, aeCode, DropMode});
    return 1;
  }
  std::int32_t DropCockedEventByBranchFailed2(std::int32_t OpId, std::int32_t, std::int32_t CmdCode) override {
    BranchDrops.push_back({OpId, CmdCode});
    return 0;
  }
  bool GetCockedEventNameByCustIDAndAECode(std::int32_t CustId, std::int32_t aeCode,
                                           std::string& Name) override {
    if (CustId != NameCust || aeCode != NameCode) return false;
    Name = EventName;
    return true;
  }

  std::vector<std::vector<std::int32_t>> Drops;
  std::vector<std::vector<std::int32_t>> BranchDrops;
  std::int32_t NameCust = -1;
  std::int32_t NameCode = -1;
  std::string EventName;
};

class RecordingGsm : public TGSMMsgHandler {
 public:
  bool sendNotifySMS(const std::string& Phone, const std::string& Text) override {
    Sent.emplace_back(Phone, Text);
    return Answer;
  }
  std::vector<std::pair<std::string, std::string>> Sent;
  bool Answer = true;
};

// A dispatch table with some handlers of the test's own, put in place for one test.
class ScopedDispatch {
 public:
  ScopedDispatch() : fTable(std::make_unique<TMsgCatalogue>(KrnMsgCatalogue())) {}
  ~ScopedDispatch() { SetMsgDispatchTable(nullptr); }
  ScopedDispatch(const ScopedDispatch&) = delete;
  ScopedDispatch& operator=(const ScopedDispatch&) = delete;

  void Set(std::int32_t Code, TMsgHandler Handler, std::string_view Name) {
    (*fTable)[static_cast<std::size_t>(Code)] = {Handler, Name};
    SetMsgDispatchTable(fTable.get());
  }

 private:
  std::unique_ptr<TMsgCatalogue> fTable;
};

// The standard tree in a real object cache (installed as the process's cache), an
// unconnected data module for the thread, and the kernel-wide values the interpreter reads.
class InterpreterTest : public CacheTest {
 protected:
  void SetUp() override {
    SetUpCache({});
  }

  void SetUpCache(TObjCacheParts Parts) {
    MakeCache(std::move(Parts));
    kc.store(cache.get());
    AddAll({Node(kComp).Type(152).Label("Сервер"),
            Node(kDevice).Par(kComp).Type(157).Sub(5).Cust(kDeviceCard).Luid(7).Label("Прибор"),
            Node(kLoop1).Par(kDevice).Type(162).Sub(1).La(1).Cust(kLoop1Card),
            Node(kLoop2).Par(kDevice).Type(162).Sub(7).La(2)});
    for (const std::int32_t id : {kDevice, kLoop1, kLoop2}) cache->Get_ObjectById(id, "test")->isActive = 1;
    LinkAllEventSounds(*cache);
    KrnAppObjId.store(kAppObjId);
    KrnCompId.store(kCompId);
    KrnUseStateUpdQueue.store(false);
    KrnShowPinInEvent.store(false);
    KrnLogCustChecker.store(false);
    ClearPendingAnswers();
    UseLocalEventIds();
    DevTraceOn.store(true);
    TakeCallsAndEvents();
    TakeQueuedKrnRequests();
    // Empty customer, time-zone and key caches: a test puts in what it needs.
    InitKrnCustsCache(16, 1);
    InitKrnTzCache(16);
    InitKrnPersonsKeysCache(16);
    InitKrnZoneXoKeyCache(16);
    InitKrnACustsXOCache(16);
    ASSERT_TRUE(InitLocalAlarmsTable());
    TakeQueuedKrnQueries();
  }

  void TearDown() override {
    DropLocalEventIds();
    FreeLocalAlarmsTable();
    DoneKrnCustsCache();
    TakeQueuedKrnQueries();
    KrnCockedEvents.store(nullptr);
    ThruGSMMsgHandler.store(nullptr);
    DisposeKrnACustsXOCache();
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsKeysCache();
    DisposeKrnTzCache();
    kc.store(nullptr);
    ClearPendingAnswers();
    KrnUseStateUpdQueue.store(true);
    DevTraceOn.store(false);
  }

  std::int32_t Run(TKrnMsgHandlerRec& Rec, std::int32_t PrevPmCode = 0, std::int32_t Depth = 0,
                   const TZoneStates* Zones = nullptr) {
    return xQardoMessageHandler(Rec, DM, PrevPmCode, Depth, Zones);
  }

  PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return cache->Get_ObjectById(Id, "test"); }

  // A card in the real customer cache; Edit fills it before it goes in.
  template <class TEdit>
  void AddCard(std::int32_t Id, TEdit Edit) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    Edit(card);
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  void AddCard(std::int32_t Id) {
    AddCard(Id, [](TKrnCustRec&) {});
  }

  // Time zone Tz holds every moment of every day, or none (its one interval ends before it
  // starts).
  static void TimeZoneHolds(std::int32_t Tz, bool Always) {
    TkrnTzCache& zones = *krnTzCache.load();
    zones.DelTZ(Tz);
    TKrnTzRec r;
    r.ID_TZ = Tz;
    r.NUM = 1;
    r.STHOUR = Always ? 0 : 20;
    r.ENDHOUR = Always ? 23 : 8;
    r.ENDMINUTE = Always ? 59 : 0;
    r.WEEKDAYS = 0x7F;
    ASSERT_TRUE(zones.AddTZInterval(r));
  }

  // An active key of the holder with the code, allowed in the zone.
  static void KeyInZone(std::int32_t KeyId, std::int32_t Holder, std::int64_t Code, std::int32_t Zone,
                        bool Emergency = false) {
    TKrnPersonKey key;
    key.Id_Key = KeyId;
    key.Id_Person = Holder;
    key.PIN = Code;
    key.IsEmergencyKey = Emergency ? 1 : 0;
    key.isActive = true;
    key.OWNER_TYPE = 1;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
    if (Zone <= 0) return;
    TKrnZoneXoKeyRec sanction{Zone, KeyId, 0, Code, 0, 0};
    ASSERT_TRUE(krnZoneXoKeyCache.load()->AddZoneXoKey(sanction));
  }

  TKrnCustRec CardOf(std::int32_t Id) {
    TKrnCustRec card{};
    EXPECT_TRUE(kcusts.load()->Get_KrnCustRecById(Id, &card));
    return card;
  }

  // The card's last alarm action code, as the alarm reaction keeps it.
  void SetLastCmdCode(std::int32_t Id, std::int32_t Code) {
    TkrnCustsCh* cards = kcusts.load();
    const PKrnCustRec card = cards->Get_CustById(Id);
    ASSERT_NE(card, nullptr);
    const auto lock = cards->LockCard(card);
    card->LastCmdCode = Code;
  }

  // The alarms standing in the kernel's alarm table.
  static std::vector<TAlarmRec> StandingAlarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    return all;
  }

  TDM_44 DM{"", "", "", "test"};
};

}  // namespace qardoa::krn::testing
