// The mobile-object alarm table: the alarms of trackers and other mobile objects, kept
// apart from the card alarms, and the queue of the thread that tells the clients of each
// change.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "kernel/types/alarm_records.h"

namespace qardoa::krn {

// pending: tracker messages
class TkrnLocalMpoAlarmTable {
 public:
  // A copy under the write lock; false, with "krnMpoAddAlarm - Ид уже есть!" logged, when
  // the id is there already.
  bool AddMpoAlarm(const TmpoAlarmRec& Rec);
  bool DeleteMpoAlarmById(std::uint32_t AlarmId);
  std::optional<TmpoAlarmRec> GetMpoAlarmById(std::uint32_t AlarmId);
  // ObjId above 0: the object's alarms (of pot GlassId when it is 1 or more); ObjId 0 or
  // below with GlassId above 0: every alarm of the pot; otherwise none. Id order.
  std::vector<std::uint32_t> GetMpoAlarmIdsList(std::int32_t ObjId, std::int32_t GlassId);
  std::int32_t Count();
  // The packed copy workstations take whole: kept until the table changes.
  bool GetZippedMPOAlarms(std::vector<std::uint8_t>& Buf, std::int32_t& Size, std::int32_t& RawSize);
  bool SetZippedMPOAlarms(std::span<const std::uint8_t> Buf, std::int32_t RawSize, bool Replace);
  // The table locks itself per call; a caller's walk over ids and records needs no more.
  void ToggleMPOAlarmsCS(bool) {}

 private:
  std::shared_mutex fLock;
  std::map<std::uint32_t, TmpoAlarmRec> fAlarms;
  // The packed copy and its raw size; valid until the next change.
  std::vector<std::uint8_t> fZipped;
  std::int32_t fZippedRaw = 0;
  bool fZippedValid = false;
};

// pending: tracker messages
// The process's table; null until created.
TkrnLocalMpoAlarmTable* LocalMpoAlarmTable() noexcept;
void InitLocalMpoAlarmTable();
void FreeLocalMpoAlarmTable();

// pending: tracker messages
// Queues a copy of the record for the mobile-object alarm thread; the queue is kept until
// that thread exists and a test takes it.
bool MpoAlarmsHandlerAddAlarmToList(const TmpoAlarmRec& Rec);
std::vector<TmpoAlarmRec> TakeMpoAlarmsHandlerList();

}  // namespace qardoa::krn
