#include "kernel/core/car_list_stat.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/ini_values.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr auto kReloadWait = std::chrono::seconds(6);
constexpr const char* kTotalSection = "TOTALINFORMATION";
// The keys as the kernel's INI service stores them: without the blanks that pad them to
// 14 characters, which it trims on writing.
constexpr const char* kGpsIdKey = "CarGPSID";
// The six counters in file order.
constexpr const char* kCounterKeys[6] = {"SMS  count IN", "SMS  count OUT", "GPRS byte  IN",
                                         "GPRS byte  Out", "Connected", "DisConnected"};

// The record is packed: its counters are read and written by value.
std::int32_t Counter(const TSMSGPRSInfo& R, std::size_t I) {
  switch (I) {
    case 0: return R.SMS_In;
    case 1: return R.SMS_Out;
    case 2: return R.GPRS_In;
    case 3: return R.GPRS_Out;
    case 4: return R.CONNECTED;
    default: return R.DISCONNECTED;
  }
}

void SetCounter(TSMSGPRSInfo& R, std::size_t I, std::int32_t Value) {
  switch (I) {
    case 0: R.SMS_In = Value; break;
    case 1: R.SMS_Out = Value; break;
    case 2: R.GPRS_In = Value; break;
    case 3: R.GPRS_Out = Value; break;
    case 4: R.CONNECTED = Value; break;
    default: R.DISCONNECTED = Value; break;
  }
}

std::mutex ListLock;
std::condition_variable LoadedWake;
std::vector<TSMSGPRSInfo> CarList;
bool CarListLoaded = false;
// Serialises the writes of the file; taken before ListLock.
std::mutex FileLock;

bool SameDay(TDateTime A, TDateTime B) { return DateOf(A) == DateOf(B); }

// Writes a copy of the list; the caller holds FileLock.
void WriteList(const std::vector<TSMSGPRSInfo>& List) {
  const std::string path = CarListStatFileName();
  std::int64_t totals[6] = {};
  for (const TSMSGPRSInfo& r : List) {
    const std::string section = std::to_string(r.OBJID);
    SaveStr2IniFile(path, section, kGpsIdKey, r.GetGPSID(), true);
    for (std::size_t i = 0; i < 6; ++i) {
      SaveValue2IniFile(path, section, kCounterKeys[i], Counter(r, i), true);
      totals[i] += Counter(r, i);
    }
  }
  for (std::size_t i = 0; i < 6; ++i)
    SaveValue2IniFile(path, kTotalSection, kCounterKeys[i], static_cast<std::int32_t>(totals[i]), true);
}

}  // namespace

std::string CarListStatFileName() {
  const TDateTimeParts p = DecodeDateTime(KrnNow());
  return GetLogFolder("", "") + Format("%s %.4d_%.2d_%.2d.sav", "StatCar", p.Year, p.Month, p.Day);
}

void ClearCarListStatLoaded() {
  const std::lock_guard lock(ListLock);
  CarListLoaded = false;
}

void RefillCarListStat() {
  {
    const std::lock_guard lock(ListLock);
    CarListLoaded = false;
  }
  std::vector<TSMSGPRSInfo> list;
  try {
    if (TkrnObjCh* cache = kc.load()) {
      const Tabc ids = cache->Get_ObjectsIdsByType(169, "RefillCarListStat");
      list.reserve(ids.size());
      const std::string path = CarListStatFileName();
      const TDateTime now = KrnNow();
      TKrnConfigTreeNodeRec2 node;
      for (const std::int32_t id : ids) {
        if (!cache->Get_ObjectById2(id, &node, "RefillCarListStat")) continue;
        TSMSGPRSInfo r;
        r.SetGPSID(node.ObjInfo.GPSDATA.GPSID.GetValue());
        r.OBJID = id;
        for (std::size_t i = 0; i < 6; ++i)
          SetCounter(r, i, ReadValueFromIniFile(path, std::to_string(id), kCounterKeys[i], 0, true));
        r.CarStatDATE = now;
        list.push_back(r);
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("RefillCarListStat", e.what());
  }
  {
    const std::lock_guard lock(ListLock);
    CarList = std::move(list);
    CarListLoaded = true;
  }
  LoadedWake.notify_all();
}

void SaveCarListStat() {
  try {
    const std::lock_guard file(FileLock);
    std::vector<TSMSGPRSInfo> copy;
    {
      const std::lock_guard lock(ListLock);
      if (!CarListLoaded) return;
      copy = CarList;
    }
    WriteList(copy);
  } catch (const std::exception& e) {
    KrnLogError("SaveCarListStat", e.what());
  }
}

void IncCarListStat(std::int32_t ObjId, std::int32_t SmsIn, std::int32_t SmsOut, std::int32_t GprsIn,
                    std::int32_t GprsOut, std::int32_t Connects, std::int32_t Disconnects) {
  try {
    {
      std::unique_lock lock(ListLock);
      if (!LoadedWake.wait_for(lock, kReloadWait, [] { return CarListLoaded; })) return;
    }
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr || cache->Get_ObjType(ObjId, "IncCarListStat") != 169) return;
    const std::int32_t increments[6] = {SmsIn, SmsOut, GprsIn, GprsOut, Connects, Disconnects};
    // The first count of a new day saves every unit into the new day's file before this
    // unit starts again from 0; FileLock keeps that save in order with the timer's.
    std::unique_lock file(FileLock, std::defer_lock);
    std::vector<TSMSGPRSInfo> before;
    {
      std::unique_lock lock(ListLock);
      if (!CarListLoaded) return;
      auto it = std::find_if(CarList.begin(), CarList.end(), [&](const TSMSGPRSInfo& R) { return R.OBJID == ObjId; });
      if (it == CarList.end()) return;
      const TDateTime now = KrnNow();
      if (!SameDay(now, it->CarStatDATE)) {
        lock.unlock();
        file.lock();
        lock.lock();
        it = std::find_if(CarList.begin(), CarList.end(), [&](const TSMSGPRSInfo& R) { return R.OBJID == ObjId; });
        if (it == CarList.end() || !CarListLoaded) return;
        if (!SameDay(now, it->CarStatDATE)) {
          before = CarList;
          for (std::size_t i = 0; i < 6; ++i) SetCounter(*it, i, 0);
          it->CarStatDATE = now;
        }
      }
      for (std::size_t i = 0; i < 6; ++i) SetCounter(*it, i, Counter(*it, i) + increments[i]);
    }
    if (!before.empty()) WriteList(before);
  } catch (const std::exception& e) {
    KrnLogError("IncCarListStat", e.what());
  }
}

std::vector<TSMSGPRSInfo> CarListStatCopy() {
  const std::lock_guard lock(ListLock);
  return CarList;
}

}  // namespace qardoa::krn
