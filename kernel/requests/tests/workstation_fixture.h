// Workstation requests on a real link: the handler's module without a database connection,
// so its events go to the local event tape and its alarms to the local alarm table, with
// the real object, card and schedule caches filled by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/tests/request_link_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::testing {

// One event from the tape: object, user, code, class, card, person, text.
struct TTapeEvent {
  std::int32_t ObjId, UserId, Code;
  std::uint32_t EvClass;
  std::int32_t CustId, XoId;
  std::string Text;
};

inline std::vector<TTapeEvent> TakeEvents() {
  std::vector<TTapeEvent> events;
  for (const TPendingCall& c : TakeTapeEvents())
    events.push_back({static_cast<std::int32_t>(c.Args[0]), static_cast<std::int32_t>(c.Args[1]),
                      static_cast<std::int32_t>(c.Args[2]), static_cast<std::uint32_t>(c.Args[4]),
                      static_cast<std::int32_t>(c.Args[5]), static_cast<std::int32_t>(c.Args[6]), c.Text});
  return events;
}

// The pending calls of one name, oldest first.
inline std::vector<TPendingCall> CallsOf(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& c : Calls)
    if (c.Name == Name) found.push_back(c);
  return found;
}

inline std::string LeHex(const void* Data, std::size_t Size) { return HexOf(Data, Size); }

// The hex of Windows-1251 bytes of a text.
inline std::string TextHex(const std::string& Text) {
  const std::string bytes = EncodeText(Text, CodePage::Cp1251);
  return HexOf(bytes.data(), bytes.size());
}

class WorkstationTest : public RequestLinkTest {
 protected:
  static constexpr std::int32_t kOperator = 5;
  static constexpr std::int32_t kCard = 30;
  static constexpr std::int32_t kPanel = 300;

  void SetUp() override {
    RequestLinkTest::SetUp();
    KrnThreadsDBAllowed.store(false);
    KrnExecWoDBConnect.store(true);
    ASSERT_TRUE(InitLocalAlarmsTable());
    UseLocalEventIds();
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    InitKrnCustsCache(16, 1);
    InitKrnTzCache(16);
    TakePendingCalls();
    ClearPendingAnswers();
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    DisposeKrnTzCache();
    DoneKrnCustsCache();
    kc.store(nullptr);
    DropLocalEventIds();
    FreeLocalAlarmsTable();
    TakePendingCalls();
    ClearPendingAnswers();
    TakeQueuedKrnQueries();
    KrnExecWoDBConnect.store(false);
    KrnThreadsDBAllowed.store(true);
  }

  // An operator workstation with kOperator logged in.
  void Workstation(std::int16_t AppType = 4, TCorraConState State = lcsConEstablished) {
    Open(AppType, State);
    fHandler->US_op_id = kOperator;
  }
  TDM_44& Dm() { return *fHandler->Module(); }

  PKrnConfigTreeNodeRec2 AddNode(std::int32_t Id, std::int32_t Par, std::int32_t Type, std::int16_t Sub,
                                 std::int32_t Cust, std::int32_t La = 0, const std::string& Label = {}) {
    TKrnConfigTreeNodeRec2 node{};
    node.id = Id;
    node.parID = Par;
    node.objType = Type;
    node.ObjSubtype = Sub;
    node.cust_id = Cust;
    node.LA = La;
    node.SetLABEL_(Label);
    PKrnConfigTreeNodeRec2 added = fObjects->iAddObject(node, "test");
    EXPECT_NE(added, nullptr) << Id;
    return added;
  }
  PKrnCustRec AddCard(std::int32_t Id, std::int32_t Num = 100) {
    TKrnCustRec card;
    card.ID_CUST = Id;
    card.CustNum = Num;
    card.CustZoneNum = -1;
    EXPECT_TRUE(kcusts.load()->AddCust(card, "test"));
    return kcusts.load()->Get_CustById(Id);
  }
  void PutAlarm(std::uint32_t Id, std::int32_t Pot, std::int32_t Card, std::int32_t ObjId, std::int32_t Fact = 0) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = Pot;
    a.ObjId = ObjId;
    a.CustId = Card;
    a.AlarmDate = 45000.0;
    a.AlarmFact = Fact;
    a.AlarmStatus = 500;
    ASSERT_TRUE(LocalAlarmTable()->AddAlarm(a));
  }
  void ClearAlarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    for (const TAlarmRec& a : all) LocalAlarmTable()->DeleteAlarmById(a.id);
  }
  bool AlarmStands(std::uint32_t Id) {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    for (const TAlarmRec& a : all)
      if (a.id == Id) return true;
    return false;
  }

  std::unique_ptr<TkrnObjCh> fObjects;
};

}  // namespace qardoa::krn::testing
