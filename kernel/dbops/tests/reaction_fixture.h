// The reaction operations on a copy of the schema database: the reaction caches, the alarm
// table, a card 30 on device 40, crew 5 (with car 70 by its GPS id) and organisation 6,
// the kernel's application object 900 and a data module connected to the copy.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kRCard = 30;
inline constexpr std::int32_t kRDevice = 40;
inline constexpr std::int32_t kRCrew = 5;
inline constexpr std::int32_t kROrg = 6;
inline constexpr std::int32_t kRCar = 70;
inline constexpr std::int32_t kRKernelApp = 900;
inline constexpr TDateTime kRNow = 46000.5;

class ReactionDbTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    KrnSetManualClock(kRNow);
    fKernelApp = KrnAppObjId.load();
    KrnAppObjId.store(kRKernelApp);
    ASSERT_TRUE(InitLocalAlarmsTable());
    UseLocalEventIds();
    InitLocalMpoAlarmTable();
    InitKrnCustsCache(16, 1);
    TKrnCustRec card{};
    card.ID_CUST = kRCard;
    card.CustNum = 1234;
    card.CustStatus = 2;
    card.fCustName.Set("Склад №1");
    card.AnotherCust_Ext.latitude = 55750000;
    card.AnotherCust_Ext.longitude = 37610000;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
    fObjects = std::make_unique<TkrnObjCh>(100, TObjCacheParts{});
    AddNode(MakeRec(Node(kRDevice).Type(157).Cust(kRCard).Label("Прибор 40")));
    auto car = MakeRec(Node(kRCar).Type(169).Label("Машина"));
    car->ObjInfo.GPSDATA.GPSID.SetValue("CAR-70");
    AddNode(std::move(car));
    AddNode(MakeRec(Node(kRCrew).Type(280).Label("Экипаж 5")));
    fObjects->Strings_AddString(kRCrew, 1, "<ID_GPRS>CAR-70</ID_GPRS>");
    kc.store(fObjects.get());
    FreeReactCaches();
    CreateReactCaches();
    KrnCacheReactexec()->Add(kExecTypeCrew, kRCrew, 1, "Экипаж 5");
    KrnCacheReactexec()->Add(kExecTypeOrganisation, kROrg, 1, "ЧОП Щит");
    fDm = Module("react");
    fDm->US_Op_id = 33;
    TakeQueuedKrnQueries();
    TakePendingCalls();
    ClearPendingAnswers();
    TakeTapeEvents();
    TakeMpoAlarmsHandlerList();
  }
  void TearDown() override {
    fDm.reset();
    FreeReactCaches();
    kc.store(nullptr);
    fObjects.reset();
    DoneKrnCustsCache();
    FreeLocalMpoAlarmTable();
    DropLocalEventIds();
    FreeLocalAlarmsTable();
    TakeQueuedKrnQueries();
    TakePendingCalls();
    ClearPendingAnswers();
    parEnableReact112.store(false);
    KrnAppObjId.store(fKernelApp);
    KrnUseSystemClock();
    DataModuleTest::TearDown();
  }

  void AddNode(std::unique_ptr<TKrnConfigTreeNodeRec2> Rec) {
    ASSERT_NE(fObjects->iAddObject(*Rec, "test"), nullptr);
  }

  // Runs one statement with its values on the copy and commits it.
  void Sql(const std::string& Text, const std::vector<TFbValue>& Values = {}) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Text, Values);
    tra.Commit();
  }

  // The deferred-SQL thread's work: the queued statements in order, each committed.
  void RunQueued() {
    TFbAttachment att = Open();
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
      TFbTransaction tra = att.StartTransaction();
      tra.Execute(q.Sql, q.Values);
      tra.Commit();
    }
  }

  std::string Text(const std::string& Query) const {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Query);
    return rows.Eof() || rows.Field(0).IsNull() ? std::string() : rows.Field(0).AsString();
  }

  // A reaction row and its actions as an earlier run of the kernel left them.
  void StoredReaction(std::uint32_t Alarm, std::int32_t Exec, const std::vector<std::uint16_t>& Codes,
                      std::uint32_t FirstEvent = 0) {
    Sql("insert into REACTION_GZ_ALARM(ALARMID, CLIENTID, CUSTID, DATEEVENT, DATEEVENT_OFFSET, STATE, OBJID) "
        "values (?, ?, ?, ?, 180, 0, ?)",
        {static_cast<std::int64_t>(Alarm), Exec, kRCard, TFbValue::DateTime(kRStored), kRDevice});
    std::uint32_t event = FirstEvent;
    TDateTime dt = kRStored;
    for (const std::uint16_t code : Codes) {
      Sql("insert into REACTION_GZ_ALARM_ACTION(ALARMID, CLIENTID, DT, DT_OFFSET, IDOPERATOR, ACTIONCODE, COMMENT, "
          "EVENTID) values (?, ?, ?, 180, 7, ?, '', ?)",
          {static_cast<std::int64_t>(Alarm), Exec, TFbValue::DateTime(dt), static_cast<std::int32_t>(code),
           static_cast<std::int64_t>(event)});
      dt += 60.0 / 86400.0;
      if (event != 0) ++event;
    }
  }

  static constexpr TDateTime kRStored = 45999.25;
  std::unique_ptr<TkrnObjCh> fObjects;
  std::unique_ptr<TDM_44> fDm;
  std::int32_t fKernelApp = 0;
};

}  // namespace qardoa::krn::testing
