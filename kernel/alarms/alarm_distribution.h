// The alarm distribution thread (KrnAlarmsHandler): database operations and the card state
// machine queue their alarm, attribute and request changes here, and every 2.5 seconds the
// thread packs them into three packets for all workstations (codes 1338, 1341 and 1355).
// It also fetches, every 10 seconds, the events other processes wrote, and once a minute
// runs the hung-trigger test.
//
// Queues: alarm ids ride the thread's own message ring (an id in place of the item
// pointer); request updates, attribute lists and delayed drops have rings of their own,
// each full when one slot is left.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/update_packets.h"

namespace qardoa::krn {

// A request update: the id in the low half, the type in the high half with this bit set
// when the request was deleted.
inline constexpr std::uint32_t kReqUpdateDeleted = 0x40000000;

#pragma pack(push, 1)
struct TDelayedAlarmDropTableRec {
  std::uint32_t AlarmId;
  TDateTime ExpiredAfter;  // queue time + AlarmDropDelay
};
#pragma pack(pop)
static_assert(sizeof(TDelayedAlarmDropTableRec) == 12);

class TKrnAlarmsHandler : public TGlobalThread {
 public:
  static constexpr std::int32_t kReqRingSize = 2048;
  static constexpr std::int32_t kAAURingSize = 8192;
  static constexpr std::int32_t kDropRingSize = 4096;
  static constexpr std::int32_t kAAUMaxCount = 256;
  static constexpr std::int32_t kCycleMs = 2500;
  static constexpr TDateTime AlarmDropDelay = 5.0 / 86400;

  TKrnAlarmsHandler(const TDM_44& maindb, void* AOwner, TModuleFactory Factory = {});
  ~TKrnAlarmsHandler() override;

  // Queue operations, any thread; false when the ring is full (logged).
  bool AddAlarmToList(const TAlarmRec& AR);
  bool AddReqToList(std::int32_t ReqId, std::int32_t ReqType);
  bool AddAAUToList(const TAlarmAttrUpdateList& AAU);
  bool AddDelayedDropAlarm(std::uint32_t AlarmId);
  // Any thread: the next cycle runs the trouble test.
  void BringTroubleTestForward() noexcept { LastTroubleTest.store(0); }

  // One cycle after the gate: attribute pass, alarm packet with the delayed drops, the
  // foreign events, request packet; answers the milliseconds to sleep.
  std::int32_t DoCycle();
  // The sleep after a cycle of ElapsedMs.
  static std::int32_t CycleSleepMs(std::int64_t ElapsedMs, std::int32_t LongDelay);

 protected:
  void Execute() override;

 private:
  // The attribute list to send, entries of TAlarmAttrUpdateListRec.
  struct TAAUSendList {
    std::int32_t Count = 0;
    std::array<TAlarmAttrUpdateListRec, kAAUMaxCount> Items{};
  };

  bool GetAAUParams(std::vector<TAlarmAttrUpdateListRec>& List);
  bool GetRTUInfo(std::uint64_t& Item);
  bool DoPackAlarmById(std::uint32_t AlarmId);
  bool DoPackReqById(std::uint64_t Item);
  void AddToAAUPacket(std::uint32_t AlarmId, std::int32_t NewAttr, std::int32_t NewEvCode);
  void SendAAUPacket();
  void AttributePass();
  void TakeDueDrops(TDateTime Now);
  void TestTroubles();

  std::mutex FRTUBCS;
  std::array<std::uint64_t, kReqRingSize> FRTUBuf{};
  std::int32_t FRTUB_Head = 0;
  std::int32_t FRTUB_Tail = 0;

  std::mutex FAAUCS;
  std::array<std::vector<TAlarmAttrUpdateListRec>, kAAURingSize> FAAUBuf;
  std::int32_t FAAU_Head = 0;
  std::int32_t FAAU_Tail = 0;

  std::mutex FDADTCS;
  std::array<TDelayedAlarmDropTableRec, kDropRingSize> FDADT{};
  std::int32_t FDADT_Head = 0;
  std::int32_t FDADT_Tail = 0;

  std::atomic<TDateTime> LastTroubleTest{0};
  TDateTime fNextForeignFetch = 0;
  TDateTime fNextDropCheck = 0;
  TAAUSendList fAAUSend;
  TAlarmUpdatePacketBuilder fAlarmPacket;
  TReqUpdatePacketBuilder fReqPacket;
};

// The kernel's alarm thread; null before InitAlarmsHandler and after FreeAlarmsHandler.
TKrnAlarmsHandler* KrnAlarmsHandler() noexcept;
// Creates and starts the thread; true when it runs.
bool InitAlarmsHandler(const TDM_44& maindb);
// Stops the thread and waits for it.
void FreeAlarmsHandler();

}  // namespace qardoa::krn
