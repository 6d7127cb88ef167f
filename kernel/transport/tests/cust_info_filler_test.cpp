// The delayed card-detail loader on a copy of the schema database with the kernel clock
// stopped: when it starts with a quiet and with a busy device queue, what it fills into the
// cached cards, the cards it leaves alone, and its wait for a database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/intake/device_channels.h"
#include "kernel/transport/cust_info_filler.h"

namespace qardoa::krn {
namespace {

using testing::WaitUntil;

class CustInfoFiller : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    KrnThreadsDBAllowed.store(true);
    KrnSetManualClock(EncodeDateTime(2026, 5, 4, 10, 0, 0, 0));
    fStart = KrnNow();
    {
      TFbAttachment att = Open();
      TFbTransaction tra = att.StartTransaction();
      for (int id : {1, 2, 3}) {
        tra.Execute("insert into ANOTHERCUST (ID_CUST, OBJID, RANGEID) values (?, ?, ?)",
                    {TFbValue(id), TFbValue(100 + id), TFbValue(id == 3 ? 0 : 1)});
        tra.Execute("insert into ANOTHERCUST_EXT (ID_CUST, OBJHARDWARE, OTKAZ, CUSTOBJROUTE, CUSTDESCRIPTION) "
                    "values (?, ?, ?, ?, ?)",
                    {TFbValue(id), TFbValue("прибор " + std::to_string(id)), TFbValue("отказ"),
                     TFbValue("маршрут"), TFbValue("описание")});
      }
      tra.Execute("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, STATUS_NOTIFY) "
                  "values (1, 1, 1, 10, 2)");
      tra.Commit();
    }
    for (int id : {1, 2, 3}) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.ObjId = 100 + id;
      if (id == 2) {
        card.AnotherCust_Ext.ObjHardware = MakeCustText("правка");
        card.AnotherCust_Ext.RecMode = 1;
      }
      ASSERT_TRUE(fCards.AddCust(card, "test"));
    }
    kcusts.store(&fCards);
    TakePendingCalls();
  }
  void TearDown() override {
    fFiller.reset();
    kcusts.store(nullptr);
    SetKrnDevMsgHandlerList({});
    KrnUseSystemClock();
    DataModuleTest::TearDown();
  }

  TKrnDelayedCustInfoFiller& Start(std::int32_t Delay, const std::string& Db = "",
                                    TGlobalThread::TModuleFactory Factory = {}) {
    fMain = std::make_unique<TDM_44>(Db.empty() ? fPath : Db, "SYSDBA", "masterkey", "mdm");
    fFiller = TThread::Create<TKrnDelayedCustInfoFiller>(*fMain, nullptr, Delay, std::move(Factory));
    return *fFiller;
  }
  double SecondsToLoad() const { return (fFiller->LoadStart() - fStart) * 86400.0; }
  std::string Text(int Id, TCustText TKrnCustRecExt::*Field) {
    const PKrnCustRec card = fCards.Get_CustById(Id);
    const auto lock = fCards.LockCard(card);
    return CustTextOf(card->AnotherCust_Ext.*Field);
  }

  TDateTime fStart = 0;
  TkrnCustsCh fCards;
  std::unique_ptr<TDM_44> fMain;
  TThreadPtr<TKrnDelayedCustInfoFiller> fFiller;
};

TEST_F(CustInfoFiller, WithAQuietDeviceQueueLoadsAfterHalfTheDelayAndFillsTheCards) {
  TKrnDelayedCustInfoFiller& f = Start(-1);
  ASSERT_TRUE(WaitUntil([&] { return f.Done(); }));
  EXPECT_GE(SecondsToLoad(), 300.0);
  EXPECT_LE(SecondsToLoad(), 305.0 + 1e-6);
  EXPECT_EQ(f.Filled(), 1);
  EXPECT_EQ(Text(1, &TKrnCustRecExt::ObjHardware), "прибор 1");
  EXPECT_EQ(Text(1, &TKrnCustRecExt::Otkaz), "отказ");
  EXPECT_EQ(Text(1, &TKrnCustRecExt::CustObjRoute), "маршрут");
  EXPECT_EQ(Text(1, &TKrnCustRecExt::CustDescription), "описание");
  EXPECT_EQ(fCards.Get_CustById(1)->AnotherCust_Ext.RecMode & 1, 1);
  EXPECT_EQ(fCards.Get_CustById(1)->CustNotification, static_cast<TStatusNotifyCust>(TStatusNotifyCustHelper::getByInt(1)));
  // Loaded by an edit before: left as it is. Without a range: not read.
  EXPECT_EQ(Text(2, &TKrnCustRecExt::ObjHardware), "правка");
  EXPECT_EQ(Text(3, &TKrnCustRecExt::ObjHardware), "");
  EXPECT_EQ(fCards.Get_CustById(3)->AnotherCust_Ext.RecMode & 1, 0);
  const auto calls = TakePendingCalls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const TPendingCall& c) { return c.Name == "InitWebServiceDevices"; }));
}

// A device-channel thread that is never started: only its queue count is read.
class TIdleDevThread : public TKrnDEVMessageHandler {};

TEST_F(CustInfoFiller, WithABusyDeviceQueueWaitsTheWholeDelay) {
  TIdleDevThread busy;
  busy.fRecordsInRavix.store(4);
  SetKrnDevMsgHandlerList({&busy});
  TKrnDelayedCustInfoFiller& f = Start(-1);
  ASSERT_TRUE(WaitUntil([&] { return f.Done(); }));
  EXPECT_GE(SecondsToLoad(), 600.0);
  EXPECT_LE(SecondsToLoad(), 605.0 + 1e-6);
  EXPECT_EQ(f.Filled(), 1);
}

TEST_F(CustInfoFiller, WithoutADatabaseRetriesEvery100ms) {
  // The database went away after the module was made.
  TKrnDelayedCustInfoFiller& f =
      Start(0, fFolder.File("missing.fdb"),
            [](void*, const std::string& Db, const std::string& User, const std::string& Password,
               const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Password, Name); });
  ASSERT_TRUE(WaitUntil([&] { return (KrnNow() - fStart) * 86400.0 > 1.0; }));
  EXPECT_FALSE(f.Done());
  EXPECT_EQ(f.LoadStart(), 0);
  const double passed = (KrnNow() - fStart) * 86400000.0;
  EXPECT_NEAR(passed / 100.0, std::round(passed / 100.0), 1e-3);  // in steps of 100 ms
}

}  // namespace
}  // namespace qardoa::krn
