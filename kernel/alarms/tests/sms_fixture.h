// The SMS notification thread on the real object, card, phone, person and time-zone caches,
// with a copy of the creation-script database for its data module, a stopped kernel clock
// and a recording GSM channel that accepts or refuses as the test says.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn::testing {

// The GSM channel: every SMS record it was handed; refuses while Accept is false.
class RecordingSmsChannel : public TGSMMsgHandler {
 public:
  bool GSMCmdBuilder(TKrnEventHandlerRec& EvHR, std::int32_t) override {
    Records.push_back(EvHR);
    return Accept;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TKrnEventHandlerRec& r : Records) texts.push_back(r.GetaeEventName());
    return texts;
  }
  bool Accept = true;
  std::vector<TKrnEventHandlerRec> Records;
};

// The statuses a requester received.
struct StatusLog {
  struct TStatus {
    std::int32_t Code;
    std::string Xml;
  };
  std::vector<TStatus> Got;
  TSenderBackwards Requester() {
    TSenderBackwards b;
    b.CreateApp(77, 8, 5005, 1, 42,
                [this](std::int32_t, std::uint64_t, std::uint8_t, std::int32_t Status, const std::string&,
                       const std::string& Xml) {
                  Got.push_back({Status, Xml});
                  return true;
                });
    return b;
  }
  std::vector<std::int32_t> Codes() const {
    std::vector<std::int32_t> codes;
    for (const TStatus& s : Got) codes.push_back(s.Code);
    return codes;
  }
};

// The notification mask of the given codes.
inline std::uint32_t MaskOf(std::initializer_list<std::int32_t> Codes) {
  std::uint32_t mask = 0;
  const TKrnNotifyKindTable& kinds = KrnNotifyKinds();
  for (const std::int32_t code : Codes)
    for (std::int32_t i = 0; i < kinds.Count; ++i)
      if (kinds.Items[static_cast<std::size_t>(i)].pmCode == code)
        mask |= 1U << kinds.Items[static_cast<std::size_t>(i)].EventNum;
  return mask;
}

inline std::string NamedLog(const std::string& Name) { return test::ReadFile(GetDatedLogFileName(Name, "log", -1)); }

class SmsTest : public DataModuleTest {
 protected:
  static constexpr TDateTime kT0 = 46000.5;
  static constexpr std::int32_t kComputer = 1;

  void SetUp() override {
    DataModuleTest::SetUp();
    KrnSetManualClock(kT0);
    fSavedObj = parSmsObjectNameKind.load();
    fSavedZone = parSmsZoneNameKind.load();
    fSavedXo = parSmsKeyHolderInfo.load();
    parSmsObjectNameKind = 1;
    parSmsZoneNameKind = 3;
    parSmsKeyHolderInfo = false;
    GsmNotifyLogLevel = 0;
    GsmNotifyMapService.Set("");
    KrnAppObjId = 900;
    fObjs = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjs.get());
    InitKrnCustsCache(16, 1);
    InitKrnPhonesCache(1000);
    InitKrnPersonsCache(100);
    InitKrnTimeZonesCache();
    Add(Node(kComputer).Type(152).Flags(1).Label("Сервер"));
    fMain = std::make_unique<TDM_44>(fPath, "SYSDBA", "masterkey", "mdm");
    fSms = std::make_unique<TKrnGsmNotify>(nullptr, *fMain);
    ThruGSMMsgHandler.store(&fGsm);
    TakePendingCalls();
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    ThruGSMMsgHandler.store(nullptr);
    fSms.reset();
    fMain.reset();
    DisposeKrnTimeZonesCache();
    DisposeKrnPersonsCache();
    DisposeKrnPhonesCache();
    DoneKrnCustsCache();
    kc.store(nullptr);
    KrnUseSystemClock();
    parSmsObjectNameKind = fSavedObj;
    parSmsZoneNameKind = fSavedZone;
    parSmsKeyHolderInfo = fSavedXo;
    GsmNotifyLogLevel = 0;
    GsmNotifyMapService.Set("");
    TakePendingCalls();
    TakeQueuedKrnQueries();
    DataModuleTest::TearDown();
  }

  PKrnConfigTreeNodeRec2 Add(const NodeSpec& Spec) {
    const PKrnConfigTreeNodeRec2 node = fObjs->iAddObject(*MakeRec(Spec), "test");
    EXPECT_NE(node, nullptr);
    return node;
  }
  // An active node under Parent.
  PKrnConfigTreeNodeRec2 Dev(std::int32_t Id, std::int32_t Parent, std::int32_t Type, std::int16_t Sub,
                             std::int32_t Cust, const std::string& Label) {
    return Add(Node(Id).Par(Parent).Type(Type).Sub(Sub).Cust(Cust).Flags(1).Label(Label));
  }
  void Card(std::int32_t Id, std::int32_t Num, std::int32_t ZoneNum, const std::string& Name,
            TStatusNotifyCust Notify = sncEnabled, std::int32_t ZoneId = 5) {
    TKrnCustRec card{};
    card.ID_CUST = Id;
    card.CustNum = Num;
    card.CustZoneNum = ZoneNum;
    card.SetCustName(Name);
    card.CustNotification = Notify;
    card.ZoneId = ZoneId;
    ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  }
  void Phone(std::int32_t Id, std::int32_t Card, const std::string& Number, std::uint32_t Mask,
             std::uint8_t Status = 1) {
    TKrnPhoneRec p{};
    p.ID_PHONE = Id;
    p.ID_OWNER = Card;
    p.OWNER_TYPE = 1;
    p.PHONE_TYPE = kSmsNotifyPhoneType;
    p.SetPhone(Number);
    p.CODE = static_cast<std::int32_t>(Mask);
    p.STATUS_NOTIFY = Status;
    ASSERT_TRUE(krnPhonesCache.load()->AddPhone(p));
  }
  void Person(std::int32_t Id, const std::string& Surname, const std::string& First, const std::string& Middle) {
    TKrnPersonInfo p{};
    p.Id_Person = Id;
    p.fName3.Set(Surname);
    p.fName1.Set(First);
    p.fName2.Set(Middle);
    ASSERT_TRUE(kpersons.load()->AddPerson(p));
  }
  // A GSM terminal under a modem of the computer; Port 0 leaves the modem's port closed.
  void Terminal(std::int32_t Id, std::int32_t Modem, bool Marked, std::uint64_t Port = 7, bool Cyrillic = false) {
    const PKrnConfigTreeNodeRec2 modem = Dev(Modem, kComputer, 159, 3, 0, "Модем " + std::to_string(Modem));
    modem->ObjInfo.ravixport = Port;
    if (Cyrillic) modem->ObjInfo.SetHWVersion("NEOWAY M590");
    const PKrnConfigTreeNodeRec2 t = Dev(Id, Modem, 168, 2, 0, "Терминал");
    t->ObjInfo.LayoutA.SomeFlags = static_cast<std::int16_t>((Marked ? 1 : 0) | (Cyrillic ? 0x80 : 0));
  }
  // Registers, moves into the queue and lets the heads settle.
  void Settle(std::int64_t Ms = 6000) {
    fSms->ProcessBufferNotify();
    KrnAdvanceClock(Ms);
  }
  // One composition pass over the queue with a fresh terminal list.
  void Compose() {
    fSms->AddSenderOnArray();
    std::int32_t cursor = 0;
    std::int32_t sender = -1;
    fSms->GenerateSMSByNotifyStack(cursor, sender);
  }
  // The event rows of sent SMS: the additional text of each "insert into events".
  std::vector<TQueuedKrnQuery> SentEventRows() {
    std::vector<TQueuedKrnQuery> rows;
    for (TQueuedKrnQuery& q : TakeQueuedKrnQueries())
      if (q.Sql.rfind("insert into events(", 0) == 0) rows.push_back(std::move(q));
    return rows;
  }

  std::unique_ptr<TkrnObjCh> fObjs;
  std::unique_ptr<TDM_44> fMain;
  std::unique_ptr<TKrnGsmNotify> fSms;
  RecordingSmsChannel fGsm;
  std::int32_t fSavedObj = 0;
  std::int32_t fSavedZone = 0;
  bool fSavedXo = false;
};

}  // namespace qardoa::krn::testing
