#include "kernel/trackers/mpo_alarm_table.h"

#include <atomic>
#include <memory>
#include <utility>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

std::mutex MpoTableLifeLock;
std::unique_ptr<TkrnLocalMpoAlarmTable> MpoTableOwner;
std::atomic<TkrnLocalMpoAlarmTable*> MpoTableInstance{nullptr};

struct TMpoHandlerQueue {
  std::mutex Lock;
  std::vector<TmpoAlarmRec> Items;
};

TMpoHandlerQueue& MpoHandlerQueue() {
  static TMpoHandlerQueue queue;
  return queue;
}

}  // namespace

// pending: tracker messages
bool TkrnLocalMpoAlarmTable::AddMpoAlarm(const TmpoAlarmRec& Rec) {
  std::unique_lock lock(fLock);
  if (!fAlarms.emplace(Rec.id, Rec).second) {
    lock.unlock();
    KrnLogInfo("krnMpoAddAlarm - Ид уже есть!");
    return false;
  }
  fZippedValid = false;
  return true;
}

bool TkrnLocalMpoAlarmTable::DeleteMpoAlarmById(std::uint32_t AlarmId) {
  std::unique_lock lock(fLock);
  const bool erased = fAlarms.erase(AlarmId) > 0;
  if (erased) fZippedValid = false;
  return erased;
}

bool TkrnLocalMpoAlarmTable::GetZippedMPOAlarms(std::vector<std::uint8_t>& Buf, std::int32_t& Size,
                                                std::int32_t& RawSize) {
  std::shared_lock lock(fLock);
  if (!fZippedValid) return false;
  Buf = fZipped;
  Size = static_cast<std::int32_t>(fZipped.size());
  RawSize = fZippedRaw;
  return true;
}

// An empty copy is not kept: the next request packs the table again.
bool TkrnLocalMpoAlarmTable::SetZippedMPOAlarms(std::span<const std::uint8_t> Buf, std::int32_t RawSize, bool) {
  std::unique_lock lock(fLock);
  fZipped.assign(Buf.begin(), Buf.end());
  fZippedRaw = RawSize;
  fZippedValid = !Buf.empty();
  return fZippedValid;
}

std::optional<TmpoAlarmRec> TkrnLocalMpoAlarmTable::GetMpoAlarmById(std::uint32_t AlarmId) {
  std::shared_lock lock(fLock);
  const auto found = fAlarms.find(AlarmId);
  if (found == fAlarms.end()) return std::nullopt;
  return found->second;
}

std::vector<std::uint32_t> TkrnLocalMpoAlarmTable::GetMpoAlarmIdsList(std::int32_t ObjId, std::int32_t GlassId) {
  std::vector<std::uint32_t> ids;
  if (ObjId <= 0 && GlassId <= 0) return ids;
  std::shared_lock lock(fLock);
  for (const auto& [id, rec] : fAlarms) {
    if (ObjId > 0 && rec.objId != ObjId) continue;
    if (GlassId >= 1 && rec.Id_Glass != GlassId) continue;
    ids.push_back(id);
  }
  return ids;
}

std::int32_t TkrnLocalMpoAlarmTable::Count() {
  std::shared_lock lock(fLock);
  return static_cast<std::int32_t>(fAlarms.size());
}

TkrnLocalMpoAlarmTable* LocalMpoAlarmTable() noexcept { return MpoTableInstance.load(std::memory_order_acquire); }

void InitLocalMpoAlarmTable() {
  std::lock_guard lock(MpoTableLifeLock);
  if (MpoTableOwner) return;
  MpoTableOwner = std::make_unique<TkrnLocalMpoAlarmTable>();
  MpoTableInstance.store(MpoTableOwner.get(), std::memory_order_release);
}

void FreeLocalMpoAlarmTable() {
  std::lock_guard lock(MpoTableLifeLock);
  MpoTableInstance.store(nullptr, std::memory_order_release);
  MpoTableOwner.reset();
}

// pending: tracker messages
bool MpoAlarmsHandlerAddAlarmToList(const TmpoAlarmRec& Rec) {
  std::lock_guard lock(MpoHandlerQueue().Lock);
  MpoHandlerQueue().Items.push_back(Rec);
  return true;
}

std::vector<TmpoAlarmRec> TakeMpoAlarmsHandlerList() {
  std::lock_guard lock(MpoHandlerQueue().Lock);
  return std::exchange(MpoHandlerQueue().Items, {});
}

}  // namespace qardoa::krn
