#include "kernel/transport/cust_info_filler.h"

#include <exception>
#include <mutex>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/hardware/web_service_devices.h"
#include "kernel/intake/device_channels.h"

namespace qardoa::krn {
namespace {

constexpr const char* kFillerName = "TKrnDelayedCustInfoFiller";
constexpr const char* kDetailsSql =
    "Select c.id_cust, ce.ObjHardware, ce.Otkaz, ce.CustObjRoute, ce.CustDescription, (select STATUS_NOTIFY from "
    "STATUS_CUST_NOTIFY(c.id_cust)) as STATUS_NOTIFY From (Anothercust c left outer join Anothercust_ext ce on "
    "(ce.id_cust = c.id_cust) )Where((c.ObjId>0)and(c.RangeId>0)) Order by c.id_cust";

struct TFillerSlot {
  std::mutex Lock;
  TThreadPtr<TKrnDelayedCustInfoFiller> Filler;
};

TFillerSlot& FillerSlot() {
  static TFillerSlot slot;
  return slot;
}

// Messages waiting in the device-message threads.
std::int32_t DeviceQueue() {
  std::int32_t n = 0;
  for (TKrnDEVMessageHandler* h : KrnDevMsgHandlerList())
    if (h != nullptr) n += h->fRecordsInRavix.load();
  return n;
}

std::string FillerTextOf(TKrnQuery& Q, const char* Field) {
  const TFbField f = Q.FieldByName(Field);
  return f.IsNull() ? std::string() : f.AsString();
}

}  // namespace

TKrnDelayedCustInfoFiller::TKrnDelayedCustInfoFiller(const TDM_44& MainDatabase, void* AOwner, std::int32_t Delay,
                                                     TModuleFactory Factory)
    : TGlobalThread(MainDatabase, AOwner, kFillerName, std::move(Factory)), fDelay(Delay < 0 ? 600 : Delay) {}

void TKrnDelayedCustInfoFiller::Execute() {
  try {
    SetExecPosition(0);
    fLongDelay.store(5000);
    fShortDelay.store(100);
    const double full = fDelay;
    const double half = fDelay / 2;
    const TDateTime start = KrnNow();
    for (;;) {
      SetExecPosition(2);
      if (ExitFromOurThread()) return;
      const double passed = (KrnNow() - start) * 86400.0;
      if (passed > full || (passed > half && DeviceQueue() < 4)) break;
      DoSleep(false, 0);
    }
    while (!Terminated()) {
      SetExecPosition(4);
      bool connected = false;
      {
        auto lock = LockModule();
        connected = Module() != nullptr && Module()->DbConnected();
      }
      if (!KrnDBLost.load() && connected && LoadOnce()) break;
      SetExecPosition(16);
      DoSleep(true, 0);
      if (ExitFromOurThread()) return;
    }
  } catch (const std::exception& E) {
    KrnLogError("TKrnDelayedCustInfoFiller.Execute", E.what());
  }
  fDone.store(true);
}

bool TKrnDelayedCustInfoFiller::LoadOnce() {
  auto lock = LockModule();
  if (Module() == nullptr) return false;
  TDM_44& dm = *Module();
  SetExecPosition(5);
  InitWebServiceDevices(&dm);
  fLoadStart.store(KrnNow());
  KrnLogInfo("CUSTS");
  KrnLogInfo("  Запускаем фоновый запрос данных карточек...");
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) {
    KrnLogInfo("  Ошибка! Кэш Custs не создан.");
    return true;
  }
  SetExecPosition(6);
  if (!dm.StartTransaction(dm.xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход.");
    return true;
  }
  std::int32_t count = 0;
  try {
    dm.Exec_Query(dm.xROQuery, kDetailsSql, false, false);
    SetExecPosition(7);
    for (; !dm.xROQuery.Eof(); dm.xROQuery.Next()) {
      SetExecPosition(9);
      const PKrnCustRec card = custs->Get_CustById(dm.xROQuery.FieldByName("ID_CUST").AsInteger());
      if (card == nullptr) continue;
      SetExecPosition(10);
      const TFbField status = dm.xROQuery.FieldByName("STATUS_NOTIFY");
      const auto notify = static_cast<TStatusNotifyCust>(
          TStatusNotifyCustHelper::getByInt(status.IsNull() ? 0 : status.AsInteger()));
      TCustText hardware = MakeCustText(FillerTextOf(dm.xROQuery, "OBJHARDWARE"));
      TCustText otkaz = MakeCustText(FillerTextOf(dm.xROQuery, "OTKAZ"));
      TCustText route = MakeCustText(FillerTextOf(dm.xROQuery, "CUSTOBJROUTE"));
      TCustText description = MakeCustText(FillerTextOf(dm.xROQuery, "CUSTDESCRIPTION"));
      const auto cardLock = custs->LockCard(card);
      TKrnCustRecExt& ext = card->AnotherCust_Ext;
      if ((ext.RecMode & 1) != 0) continue;
      ext.ObjHardware = std::move(hardware);
      ext.Otkaz = std::move(otkaz);
      ext.CustObjRoute = std::move(route);
      ext.CustDescription = std::move(description);
      card->CustNotification = notify;
      ext.RecMode = static_cast<std::int16_t>(ext.RecMode | 1);
      ++count;
      SetExecPosition(12);
    }
    SetExecPosition(13);
  } catch (const std::exception& E) {
    KrnLogError("TKrnDelayedCustInfoFiller.Execute", E.what());
  }
  dm.xROQuery.Close();
  dm.CommitTransaction(dm.xROQuery);
  SetExecPosition(14);
  fFilled.store(count);
  KrnLogInfo("  Завершаем фоновый запрос данных карточек...");
  KrnLogInfo("  Обработано карточек - " + std::to_string(count));
  return true;
}

bool RunCustInfoFiller(const TDM_44& MainDatabase, std::int32_t Delay) {
  try {
    if (KrnStopping.load()) return false;
    std::lock_guard lock(FillerSlot().Lock);
    if (!FillerSlot().Filler) FillerSlot().Filler = TThread::Create<TKrnDelayedCustInfoFiller>(MainDatabase, nullptr, Delay);
    return !FillerSlot().Filler->Done();
  } catch (const std::exception& E) {
    KrnLogError("RunCustInfoFiller", E.what());
    return false;
  }
}

void DoneCustInfoFiller() {
  TThreadPtr<TKrnDelayedCustInfoFiller> filler;
  {
    std::lock_guard lock(FillerSlot().Lock);
    filler = std::move(FillerSlot().Filler);
  }
}

}  // namespace qardoa::krn
