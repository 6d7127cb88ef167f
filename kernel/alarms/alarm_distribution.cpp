#include "kernel/alarms/alarm_distribution.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/buffer_broadcast.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

constexpr TDateTime kDistSecond = 1.0 / 86400;
constexpr TDateTime kDistDropCheckEvery = 10 * kDistSecond;
constexpr TDateTime kDistFirstForeignFetch = 240 * kDistSecond;
constexpr TDateTime kDistForeignFetchLag = 5 * kDistSecond;
constexpr TDateTime kDistTroubleTestEvery = 60 * kDistSecond;
// Minutes a trigger may stay in pot 1; longer while the card (or the door loop of its
// device) reports its door open.
constexpr std::int32_t kTroubleMinutes = 2;
constexpr std::int32_t kTroubleDoorMinutes = 5;
constexpr std::int32_t kTroubleDoorOpenState = 50;
// Attribute entries applied in one cycle before the lists wait for the next.
constexpr std::int32_t kDistAttrsPerCycle = 128;
constexpr std::uint16_t kDistAlarmCode = 1338;
constexpr std::uint16_t kDistAttrCode = 1341;
constexpr std::uint16_t kDistReqCode = 1355;

std::int32_t DistNext(std::int32_t Index, std::int32_t Size) { return (Index + 1) % Size; }

void DistBroadcast(std::span<const std::uint8_t> Packet, std::uint16_t Code,
                   std::string_view EndTag) {
  SendBufMSDataToClients2(Packet, Code, EndTag, false);
}

TThreadPtr<TKrnAlarmsHandler> AlarmsHandlerOwner;
std::atomic<TKrnAlarmsHandler*> AlarmsHandlerInstance{nullptr};

}  // namespace

TKrnAlarmsHandler::TKrnAlarmsHandler(const TDM_44& maindb, void* AOwner, TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, "KrnAlarmsHandler", std::move(Factory)),
      fAlarmPacket(
          [](std::span<const std::uint8_t> P) {
            DistBroadcast(P, kDistAlarmCode, "<AlarmData2End/>");
          },
          "TKrnAlarmsHandler.FinalizeAlarmUpdatePacket"),
      fReqPacket(
          [](std::span<const std::uint8_t> P) {
            DistBroadcast(P, kDistReqCode, "<RequestDataEnd/>");
          },
          "TKrnAlarmsHandler.FinalizeReqUpdatePacket") {
  const TDateTime now = KrnNow();
  fNextForeignFetch = now + kDistFirstForeignFetch;
  fNextDropCheck = now + kDistDropCheckEvery;
}

TKrnAlarmsHandler::~TKrnAlarmsHandler() {
  // The cycle uses this object's rings and packets: it ends before they go.
  try {
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnAlarmsHandler.Destroy", e.what());
  }
}

bool TKrnAlarmsHandler::AddAlarmToList(const TAlarmRec& AR) {
  // The alarm id rides in place of the item pointer; nothing is allocated or released.
  void* item = reinterpret_cast<void*>(static_cast<std::uintptr_t>(AR.id));
  if (PutGTMsgOntoBuffer(item)) return true;
  KrnLogError("TKrnAlarmsHandler.AddAlarmToList - Ошибка добавления в список!",
              Format("%s: id=%d,PotId=%d,ObjId=%d,CustId=%d,",
                     "Ставим тревогу в очередь на рассылку клиентам", AR.id, AR.id_Glass, AR.ObjId,
                     AR.CustId) +
                  "\"" + KrnEventCodeToStr(AR.AlarmStatus) + "\"");
  return false;
}

bool TKrnAlarmsHandler::AddReqToList(std::int32_t ReqId, std::int32_t ReqType) {
  const std::uint64_t item =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ReqType)) << 32) |
      static_cast<std::uint32_t>(ReqId);
  {
    const std::lock_guard lock(FRTUBCS);
    const std::int32_t next = DistNext(FRTUB_Head, kReqRingSize);
    if (next != FRTUB_Tail) {
      FRTUBuf[FRTUB_Head] = item;
      FRTUB_Head = next;
      return true;
    }
  }
  KrnLogError("AddReqToList", "Переполнение списка обновлений!");
  return false;
}

bool TKrnAlarmsHandler::GetRTUInfo(std::uint64_t& Item) {
  const std::lock_guard lock(FRTUBCS);
  if (FRTUB_Tail == FRTUB_Head) return false;
  Item = FRTUBuf[FRTUB_Tail];
  FRTUB_Tail = DistNext(FRTUB_Tail, kReqRingSize);
  return true;
}

bool TKrnAlarmsHandler::AddAAUToList(const TAlarmAttrUpdateList& AAU) {
  const std::int32_t count = std::clamp(AAU.ListCount, 0, kAAUMaxCount);
  std::vector<TAlarmAttrUpdateListRec> copy(static_cast<std::size_t>(count));
  if (count > 0) {
    std::memcpy(copy.data(), AAU.IdList.data(), sizeof(TAlarmAttrUpdateListRec) * copy.size());
  }
  std::int32_t head = 0;
  std::int32_t tail = 0;
  {
    const std::lock_guard lock(FAAUCS);
    const std::int32_t next = DistNext(FAAU_Head, kAAURingSize);
    if (next != FAAU_Tail) {
      FAAUBuf[FAAU_Head] = std::move(copy);
      FAAU_Head = next;
      return true;
    }
    head = FAAU_Head;
    tail = FAAU_Tail;
  }
  KrnLogError("AddAAUToList failed: ",
              Format("FAAU_Tail=%d,FAAU_Head=%d,AAUMaxCnt=%d,AAU.LstCnt=%d,MemReq=%d", tail, head,
                     kAAUMaxCount, AAU.ListCount, 4 + 16 * count));
  return false;
}

bool TKrnAlarmsHandler::GetAAUParams(std::vector<TAlarmAttrUpdateListRec>& List) {
  const std::lock_guard lock(FAAUCS);
  if (FAAU_Tail == FAAU_Head) return false;
  List = std::move(FAAUBuf[FAAU_Tail]);
  FAAUBuf[FAAU_Tail] = {};
  FAAU_Tail = DistNext(FAAU_Tail, kAAURingSize);
  return true;
}

bool TKrnAlarmsHandler::AddDelayedDropAlarm(std::uint32_t AlarmId) {
  const std::lock_guard lock(FDADTCS);
  const std::int32_t next = DistNext(FDADT_Head, kDropRingSize);
  if (next == FDADT_Tail) return false;
  FDADT[FDADT_Head] = {AlarmId, KrnNow() + AlarmDropDelay};
  FDADT_Head = next;
  return true;
}

void TKrnAlarmsHandler::AddToAAUPacket(std::uint32_t AlarmId, std::int32_t NewAttr,
                                       std::int32_t NewEvCode) {
  if (AlarmId == 0) return;
  for (std::int32_t i = 0; i < fAAUSend.Count; ++i) {
    TAlarmAttrUpdateListRec& held = fAAUSend.Items[i];
    if (held.AlarmId != AlarmId) continue;
    // The newest values, as the table now holds them.
    held.NewAttr = NewAttr;
    held.NewEvCode = NewEvCode;
    return;
  }
  if (fAAUSend.Count >= kAAUMaxCount) return;
  fAAUSend.Items[fAAUSend.Count++] = {NewAttr, NewEvCode, AlarmId, 0};
}

void TKrnAlarmsHandler::SendAAUPacket() {
  if (fAAUSend.Count == 0) return;
  const std::size_t size = 4 + sizeof(TAlarmAttrUpdateListRec) * fAAUSend.Count;
  std::vector<std::uint8_t> bytes(size);
  std::memcpy(bytes.data(), &fAAUSend.Count, 4);
  std::memcpy(bytes.data() + 4, fAAUSend.Items.data(), size - 4);
  DistBroadcast(bytes, kDistAttrCode, "<UpdateAlaVisAttrsEnd/>");
  fAAUSend = {};
}

void TKrnAlarmsHandler::AttributePass() {
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  std::int32_t applied = 0;
  std::vector<TAlarmAttrUpdateListRec> list;
  while (applied < kDistAttrsPerCycle && GetAAUParams(list)) {
    for (const TAlarmAttrUpdateListRec& entry : list) {
      // The change raises TableVersion, so a stored snapshot no longer passes for current.
      if (table != nullptr) table->UpdateAlarmAttrs(entry.AlarmId, entry.NewAttr, entry.NewEvCode);
      AddToAAUPacket(entry.AlarmId, entry.NewAttr, entry.NewEvCode);
      if (fAAUSend.Count > kAAUMaxCount - 1) SendAAUPacket();
      ++applied;
    }
  }
  SendAAUPacket();
}

bool TKrnAlarmsHandler::DoPackAlarmById(std::uint32_t AlarmId) {
  const auto hasRoom = [&] {
    return fAlarmPacket.RemovedCount() < 2048 && fAlarmPacket.RecordCount() < 512;
  };
  if (AlarmId == 0) return hasRoom();
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  const std::optional<TAlarmRec> alarm =
      table != nullptr ? table->GetAlarmIdById(AlarmId) : std::nullopt;
  if (!alarm || (alarm->OperActionId & 0xFFFF) == DroppedAlarmMark) {
    // A full list is sent at once by the builder: the ids after it wait for the next cycle.
    const bool fills = fAlarmPacket.RemovedCount() + 1 >= 2048;
    fAlarmPacket.AddRemoved(static_cast<std::int32_t>(AlarmId));
    return !fills && hasRoom();
  }
  TKrnAlarmRec full{};
  bool filled = false;
  {
    auto lock = LockModule();
    filled = Module() != nullptr &&
             Module()->xFillInFullAlarmRec(*alarm, full, "TKrnAlarmsHandler.DoPackAlarmById");
  }
  if (!filled) return hasRoom();
  const bool fills = fAlarmPacket.RecordCount() + 1 >= 512;
  fAlarmPacket.AddRecord(full);
  return !fills && hasRoom();
}

bool TKrnAlarmsHandler::DoPackReqById(std::uint64_t Item) {
  const auto hasRoom = [&] {
    return fReqPacket.RemovedCount() < 1024 && fReqPacket.RecordCount() < 512;
  };
  const auto id = static_cast<std::int32_t>(Item & 0xFFFFFFFFU);
  const auto typePart = static_cast<std::uint32_t>(Item >> 32);
  if (id < 1) return hasRoom();
  std::optional<TOperReqsRec> request;
  std::uint32_t type = typePart;
  if (typePart == 0xFFFFFFFFU || (typePart & kReqUpdateDeleted) == 0) {
    TkrnLocalRequestTable* table = LocalRequestTable();
    if (table != nullptr) request = table->GetReqById(id);
  } else {
    type = typePart & ~kReqUpdateDeleted;
  }
  if (!request ||
      (static_cast<std::uint32_t>(request->OperActionId) & 0xFFFF) == DroppedAlarmMark) {
    const bool fills = fReqPacket.RemovedCount() + 1 >= 1024;
    fReqPacket.AddRemoved({id, static_cast<std::int32_t>(type)});
    return !fills && hasRoom();
  }
  if (type != 1) return hasRoom();  // only type-1 requests go to workstations in full
  TReqRecType1 full{};
  bool filled = false;
  {
    auto lock = LockModule();
    filled = Module() != nullptr &&
             Module()->xFillInFullReqRec(*request, full, "TKrnAlarmsHandler.DoPackReqById");
  }
  if (!filled) return hasRoom();
  const bool fills = fReqPacket.RecordCount() + 1 >= 512;
  fReqPacket.AddRecord(full);
  return !fills && hasRoom();
}

void TKrnAlarmsHandler::TakeDueDrops(TDateTime Now) {
  if (fAlarmPacket.RemovedCount() >= 2048 || Now <= fNextDropCheck) return;
  bool full = false;
  for (;;) {
    TDelayedAlarmDropTableRec due{};
    {
      const std::lock_guard lock(FDADTCS);
      if (FDADT_Tail == FDADT_Head) break;
      if (!(FDADT[FDADT_Tail].ExpiredAfter + AlarmDropDelay < Now)) break;
      due = FDADT[FDADT_Tail];
      FDADT_Tail = DistNext(FDADT_Tail, kDropRingSize);
    }
    full = fAlarmPacket.RemovedCount() + 1 >= 2048;
    fAlarmPacket.AddRemoved(static_cast<std::int32_t>(due.AlarmId));
    if (full) break;
  }
  if (!full) fNextDropCheck = Now + kDistDropCheckEvery;
}

std::int32_t TKrnAlarmsHandler::GetMaxTroubleTime(TDM_44& DM, std::int32_t CustId) {
  std::int32_t status = 0;
  std::int32_t statusEx = 0;
  TDateTime at = 0;
  if (!xGetCustStatusInfo(DM, CustId, status, statusEx, at)) return kTroubleMinutes;
  if (statusEx == kTroubleDoorOpenState) return kTroubleDoorMinutes;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return kTroubleMinutes;
  TKrnConfigTreeNodeRec2 loop{};
  const PKrnConfigTreeNodeRec2 bound = cache->Get_ObjectByCustId(CustId, DM.thrname);
  if (bound == nullptr || !cache->Get_ObjectById2(bound->id, &loop, DM.thrname)) return kTroubleMinutes;
  if (loop.objType != 162 || (loop.ObjSubtype != 1 && loop.ObjSubtype != 2)) return kTroubleMinutes;
  TKrnConfigTreeNodeRec2 parent{};
  if (!cache->Get_ObjectById2(loop.parID, &parent, DM.thrname)) return kTroubleMinutes;
  if ((parent.ObjInfo.LayoutA.NMTWS & 0x08) == 0) return kTroubleMinutes;
  TKrnConfigTreeNodeRec2 door{};
  const PKrnConfigTreeNodeRec2 doorNode = cache->Get_ChildByType(parent.id, 162, 14, DM.thrname);
  if (doorNode == nullptr || !cache->Get_ObjectById2(doorNode->id, &door, DM.thrname)) return kTroubleMinutes;
  if (xGetCustStatusInfo(DM, door.cust_id, status, statusEx, at) && statusEx == kTroubleDoorOpenState)
    return kTroubleDoorMinutes;
  return kTroubleMinutes;
}

void TKrnAlarmsHandler::TestTroubles() {
  auto lock = LockModule();
  TDM_44* dm = Module();
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (dm == nullptr || table == nullptr) return;
  TkrnObjCh* objects = kc.load();
  TkrnCustsCh* cards = kcusts.load();
  const std::int32_t maxObj = objects != nullptr ? objects->Get_ObjectMaxId() : 0;
  const std::int32_t maxCust = cards != nullptr ? cards->Get_CustMaxId() : 0;
  std::int32_t examined = 0;
  std::int32_t cleared = 0;
  for (const std::uint32_t id : table->GetAlarmIdsList(0, 0, 1, 0, true)) {
    ++examined;
    const std::optional<TAlarmRec> alarm = table->GetAlarmIdById(id);
    if (!alarm || alarm->ObjId < 1 || alarm->CustId < 1 || alarm->ObjId > maxObj || alarm->CustId > maxCust)
      continue;
    const TDateTime limit = GetMaxTroubleTime(*dm, alarm->CustId) * kDistSecond * 60;
    if (!(alarm->AlarmDate + limit < KrnNow())) continue;
    xRmAlaByCustIdFromSpecPot(*dm, alarm->CustId, 1, false);
    dm->xUpdateDeviceState(alarm->ObjId, 7, 0, 7);
    xUpdateCustState2(*dm, alarm->CustId, 7, 0, true, 0, -1, -1, true);
    const std::uint32_t eventId =
        dm->xLogEvent(alarm->ObjId, KrnAppObjId.load(), 512, -1, 0x44000, alarm->CustId, -1, "Зависшая сработка");
    xSmartUpdateAlarmWithStatusTecCode(*dm, alarm->ObjId, alarm->CustId, eventId, 2, -1, 512, 0,
                                       "TKrnAlarmsHandler.TestTroubles");
    ++cleared;
  }
  WriteThreadLog(Format("   Всего сработок(зависших) в БД  %d(%d)", examined, cleared));
}

std::int32_t TKrnAlarmsHandler::CycleSleepMs(std::int64_t ElapsedMs, std::int32_t LongDelay) {
  return ElapsedMs < kCycleMs ? static_cast<std::int32_t>(kCycleMs - ElapsedMs) : LongDelay;
}

std::int32_t TKrnAlarmsHandler::DoCycle() {
  if (LastTroubleTest + kDistTroubleTestEvery < KrnNow()) {
    TestTroubles();
    LastTroubleTest = KrnNow();
  }
  DoLogError("25");
  AttributePass();
  DoLogError("3");
  bool dbUsable = false;
  {
    auto lock = LockModule();
    dbUsable = !KrnDBLost.load() && Module() != nullptr && Module()->DbConnected();
  }
  DoLogError("4");
  const TDateTime cycleStart = KrnNow();
  void* item = nullptr;
  while (GetGTMsgFromBuffer(item)) {
    const auto alarmId = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item));
    if (!DoPackAlarmById(alarmId)) break;
  }
  TakeDueDrops(KrnNow());
  fAlarmPacket.Finalize();

  if (dbUsable && cycleStart > fNextForeignFetch + kDistForeignFetchLag) {
    fNextForeignFetch = KrnNow() + kDistForeignFetchLag;
    auto lock = LockModule();
    if (Module() != nullptr) {
      Module()->xKrnGetForeignEventsWithGreaterId(MaxVisibleEventId.load(), "TKrnAlarmsHandler");
    }
    MaxVisibleEventId.store(MaxEventId.load());
  }
  DoLogError("5");
  std::uint64_t update = 0;
  while (GetRTUInfo(update)) {
    if (!DoPackReqById(update)) break;
  }
  fReqPacket.Finalize();
  DoLogError("8");
  UpdateConnection();
  DoLogError("9");
  const std::int64_t elapsed = MilliSecondsBetween(KrnNow(), cycleStart);
  return CycleSleepMs(elapsed, fLongDelay.load());
}

void TKrnAlarmsHandler::Execute() {
  fLongDelay = 1000;
  fShortDelay = 10;
  while (!Terminated()) {
    try {
      DoLogError("1");
      if (ExitFromOurThread()) break;
      DoLogError("2");
      DoSleep(true, DoCycle());
    } catch (const std::exception& e) {
      KrnLogError("TKrnAlarmsHandler.Execute", e.what());
      DoSleep(false, 0);
    }
  }
  KrnLogInfo("  Остановили KrnAlarmsHandler");
}

TKrnAlarmsHandler* KrnAlarmsHandler() noexcept { return AlarmsHandlerInstance.load(); }

bool InitAlarmsHandler(const TDM_44& maindb) {
  FreeAlarmsHandler();
  try {
    AlarmsHandlerOwner = TThread::Create<TKrnAlarmsHandler>(maindb, nullptr);
    AlarmsHandlerInstance.store(AlarmsHandlerOwner.get());
  } catch (const std::exception& e) {
    KrnLogError("InitAlarmsHandler", e.what());
  }
  return AlarmsHandlerInstance.load() != nullptr;
}

void FreeAlarmsHandler() {
  AlarmsHandlerInstance.store(nullptr);
  AlarmsHandlerOwner.reset();
}

}  // namespace qardoa::krn
