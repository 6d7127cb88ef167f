#include "kernel/globals/alarm_cache.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "framework/base/date_time.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

std::atomic<bool> KrnLogAlarmCacheFind{false};

namespace {

constexpr std::string_view kAlarmCacheLog = "AlarmCacheFind";

struct TAlarmCacheList {
  std::mutex Lock;
  std::vector<std::unique_ptr<TKrnAlarmRec>> Alarms;
};

struct TAlarmSpecList {
  std::mutex Lock;
  std::vector<std::unique_ptr<TAlNewNotInCache>> Entries;
};

struct TAlarmPotList {
  std::mutex Lock;
  std::vector<TAlarmPotInfoRec> Pots;
};

struct TControllerList {
  std::mutex Lock;
  std::vector<TKrnContrListRec> Items;
};

TAlarmCacheList& AlarmCacheState() {
  static TAlarmCacheList list;
  return list;
}
TAlarmSpecList& AlarmSpecListState() {
  static TAlarmSpecList list;
  return list;
}
TAlarmPotList& AlarmPotListState() {
  static TAlarmPotList list;
  return list;
}
TControllerList& ControllerListState() {
  static TControllerList list;
  return list;
}

bool AlarmTraceOn() noexcept { return KrnLogAlarmCacheFind.load(std::memory_order_relaxed); }

// The time an operation began, for the elapsed time of its trace lines.
TDateTime TraceStart() { return AlarmTraceOn() ? Now() : 0; }

void AlarmTrace(const std::string& Text, TDateTime Started) {
  if (AlarmTraceOn()) WriteElapsedLog(kAlarmCacheLog, Text, Started);
}

const char* AlarmTraceBool(bool Value) noexcept { return Value ? "True" : "False"; }

void LogAlarmCacheFailure(std::string_view Where) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    KrnLogError(Where, e.what());
  } catch (...) {
    KrnLogError(Where, "unknown failure");
  }
}

bool SpecEntryMatches(const TAlNewNotInCache& Entry, std::int32_t CustId, std::int32_t DevId) {
  if (Entry.id_cust == CustId && Entry.id_Dev == DevId && Entry.id_cust > 0 &&
      Entry.id_Dev > 0 && CustId > 0 && DevId > 0) {
    return true;
  }
  if (Entry.id_cust == CustId && CustId > 0 && DevId < 1) return true;
  return Entry.id_Dev == DevId && DevId > 0 && CustId <= 0;
}

// The Ev_ID of the first cached alarm for which Match holds; 0 when none.
template <class TMatch>
std::uint32_t FirstCachedAlarmId(TMatch Match) {
  TAlarmCacheList& cache = AlarmCacheState();
  const std::scoped_lock lock(cache.Lock);
  for (const auto& alarm : cache.Alarms) {
    if (Match(*alarm)) return alarm->Ev_ID;
  }
  return 0;
}

std::size_t CachedAlarmCount() {
  TAlarmCacheList& cache = AlarmCacheState();
  const std::scoped_lock lock(cache.Lock);
  return cache.Alarms.size();
}

void TraceCacheResult(std::string_view What, std::uint32_t Id, TDateTime Started) {
  if (Id != 0 && AlarmTraceOn()) {
    AlarmTrace("       Поиск в кэше по " + std::string(What) + " result=" + std::to_string(Id),
               Started);
  }
}

}  // namespace

void AddAlarmIntoSpecList(std::int32_t AlarmId, std::int32_t CustId, std::int32_t DevId) {
  try {
    const TDateTime started = TraceStart();
    auto entry = std::make_unique<TAlNewNotInCache>();
    entry->id_cust = CustId;
    entry->id_Dev = DevId;
    entry->id_Alarm = AlarmId;
    std::size_t count = 0;
    {
      TAlarmSpecList& list = AlarmSpecListState();
      const std::scoped_lock lock(list.Lock);
      list.Entries.push_back(std::move(entry));
      count = list.Entries.size();
    }
    AlarmTrace("+++ Добавлено в спец список(" + std::to_string(count) + ")", started);
  } catch (...) {
    LogAlarmCacheFailure("AddAlarmIntoSpecList");
  }
}

void DelAlarmFromSpecList(std::int32_t AlarmId) {
  try {
    const TDateTime started = TraceStart();
    TAlarmSpecList& list = AlarmSpecListState();
    const std::scoped_lock lock(list.Lock);
    auto& entries = list.Entries;
    AlarmTrace("--- Удаляем из спец списка(" + std::to_string(entries.size()) + ")", started);
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (entries[i] != nullptr && entries[i]->id_Alarm != AlarmId) continue;
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      AlarmTrace("       Удалили из спец списка(" + std::to_string(entries.size()) + ")", started);
    }
  } catch (...) {
    LogAlarmCacheFailure("DelAlarmFromSpecList");
  }
}

bool GetAlarmFromSpecList(std::int32_t CustId, std::int32_t DevId) {
  try {
    const TDateTime started = TraceStart();
    TAlarmSpecList& list = AlarmSpecListState();
    const std::scoped_lock lock(list.Lock);
    const auto& entries = list.Entries;
    AlarmTrace("       Поиск в спец списке(" +
                   std::to_string(static_cast<std::int64_t>(entries.size()) - 1) + ")",
               started);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (*it != nullptr && SpecEntryMatches(**it, CustId, DevId)) return true;
    }
    AlarmTrace(std::string("       Поиск завершен результат: ") + AlarmTraceBool(false), started);
    return false;
  } catch (...) {
    LogAlarmCacheFailure("GetAlarmFromSpecList");
    return false;
  }
}

std::uint32_t GetAlarmIdByIdCust(std::int32_t CustId) {
  try {
    const TDateTime started = TraceStart();
    if (AlarmTraceOn()) {
      AlarmTrace("       Поиск в кэше по карточке Count=" + std::to_string(CachedAlarmCount()) +
                     " CustId=" + std::to_string(CustId),
                 started);
    }
    const std::uint32_t id =
        FirstCachedAlarmId([CustId](const TKrnAlarmRec& A) { return A.custID == CustId; });
    TraceCacheResult("карточке", id, started);
    return id;
  } catch (...) {
    LogAlarmCacheFailure("GetAlarmIdByIdCust");
    return 0;
  }
}

std::uint32_t GetAlarmIdByIdCustIdGlass(std::int32_t CustId, std::int32_t PotId) {
  try {
    const TDateTime started = TraceStart();
    if (AlarmTraceOn()) {
      AlarmTrace("       Поиск в кэше по карточке Count=" + std::to_string(CachedAlarmCount()) +
                     " CustId=" + std::to_string(CustId) + " PotId=" + std::to_string(PotId),
                 started);
    }
    const std::uint32_t id = FirstCachedAlarmId([CustId, PotId](const TKrnAlarmRec& A) {
      return A.custID == CustId && A.Id_Glass == PotId;
    });
    TraceCacheResult("карточке", id, started);
    return id;
  } catch (...) {
    LogAlarmCacheFailure("GetAlarmIdByIdCustIdGlass");
    return 0;
  }
}

std::uint32_t GetAlarmIdByIdObjIdGlass(std::int32_t ObjId, std::int32_t PotId) {
  try {
    const TDateTime started = TraceStart();
    if (AlarmTraceOn()) {
      AlarmTrace("       Поиск в кэше по объекту Count=" + std::to_string(CachedAlarmCount()) +
                     " ObjId=" + std::to_string(ObjId) + " PotId=" + std::to_string(PotId),
                 started);
    }
    const std::uint32_t id = FirstCachedAlarmId([ObjId, PotId](const TKrnAlarmRec& A) {
      return A.objId == ObjId && A.Id_Glass == PotId;
    });
    TraceCacheResult("объекту", id, started);
    return id;
  } catch (...) {
    LogAlarmCacheFailure("GetAlarmIdByIdObjIdGlass");
    return 0;
  }
}

bool AlarmCacheFind(std::int32_t CustId, std::int32_t ObjId, std::int32_t PotId) {
  try {
    const TDateTime started = TraceStart();
    if (AlarmTraceOn()) {
      AlarmTrace("... Общий поиск тревоги (CustId=" + std::to_string(CustId) +
                     " ObjId=" + std::to_string(ObjId) + " PotId=" + std::to_string(PotId) + ")",
                 started);
    }
    bool found = GetAlarmFromSpecList(CustId, ObjId);
    AlarmTrace(std::string("... Поиск в спец списке Result=") + AlarmTraceBool(found), started);
    if (!found) {
      found = GetAlarmIdByIdCust(CustId) != 0;
      AlarmTrace(std::string("... Поиск в кэше по карточке Result=") + AlarmTraceBool(found), started);
    }
    if (!found && PotId > 0) {
      found = GetAlarmIdByIdCustIdGlass(CustId, PotId) != 0 ||
              GetAlarmIdByIdObjIdGlass(ObjId, PotId) != 0;
      AlarmTrace(std::string("... Поиск в кэше по карточке Result=") + AlarmTraceBool(found), started);
    }
    AlarmTrace(std::string("... Поиск завершен результат: ") + AlarmTraceBool(found), started);
    return found;
  } catch (...) {
    LogAlarmCacheFailure("AlarmCacheFind");
    return false;
  }
}

void AddAlarmIntoList(std::unique_ptr<TKrnAlarmRec> Alarm) {
  if (Alarm == nullptr) return;
  try {
    TAlarmCacheList& cache = AlarmCacheState();
    const std::scoped_lock lock(cache.Lock);
    const auto alarmId = static_cast<std::int32_t>(Alarm->Ev_ID);
    cache.Alarms.push_back(std::move(Alarm));
    DelAlarmFromSpecList(alarmId);  // the special-list lock nests inside the cache's
  } catch (...) {
    LogAlarmCacheFailure("AddAlarmIntoList");
  }
}

std::int32_t RemoveAlarmByAlarmID(std::int32_t AlarmId) {
  try {
    TAlarmCacheList& cache = AlarmCacheState();
    const std::scoped_lock lock(cache.Lock);
    auto& alarms = cache.Alarms;
    const auto it = std::find_if(alarms.begin(), alarms.end(), [AlarmId](const auto& A) {
      return A->Ev_ID == static_cast<std::uint32_t>(AlarmId);
    });
    if (it == alarms.end()) return -1;
    DelAlarmFromSpecList(AlarmId);
    alarms.erase(it);
    return 0;
  } catch (...) {
    LogAlarmCacheFailure("RemoveAlarmByAlarmID");
    return -1;
  }
}

std::size_t AlarmCacheCount() { return CachedAlarmCount(); }

std::size_t AlarmSpecListCount() {
  TAlarmSpecList& list = AlarmSpecListState();
  const std::scoped_lock lock(list.Lock);
  return list.Entries.size();
}

void SetAlarmPots(std::vector<TAlarmPotInfoRec> Pots) {
  TAlarmPotList& list = AlarmPotListState();
  const std::scoped_lock lock(list.Lock);
  list.Pots = std::move(Pots);
}

std::vector<TAlarmPotInfoRec> GetAlarmPots() {
  TAlarmPotList& list = AlarmPotListState();
  const std::scoped_lock lock(list.Lock);
  return list.Pots;
}

std::string GetAlarmPotName(std::int32_t PotId) {
  try {
    TAlarmPotList& list = AlarmPotListState();
    const std::scoped_lock lock(list.Lock);
    for (const TAlarmPotInfoRec& pot : list.Pots) {
      if (pot.id == PotId) return pot.GetFullLabel();
    }
    return {};
  } catch (...) {
    LogAlarmCacheFailure("GetAlarmPotName");
    return {};
  }
}

void AddControllerListItem(const TKrnContrListRec& Item) {
  TControllerList& list = ControllerListState();
  const std::scoped_lock lock(list.Lock);
  list.Items.push_back(Item);
}

void RemoveControllerListItem(std::int32_t Id) {
  TControllerList& list = ControllerListState();
  const std::scoped_lock lock(list.Lock);
  std::erase_if(list.Items, [Id](const TKrnContrListRec& Item) { return Item.id == Id; });
}

bool GetListItemById(std::int32_t Id, std::int32_t& Status, std::string& UserName) {
  try {
    TControllerList& list = ControllerListState();
    // The controller thread changes the list while others read it.
    const std::scoped_lock lock(list.Lock);
    for (const TKrnContrListRec& item : list.Items) {
      if (item.id != Id) continue;
      Status = item.STATUS;
      UserName = item.userName();
      return true;
    }
    return false;
  } catch (...) {
    LogAlarmCacheFailure("GetListItemById");
    return false;
  }
}

void FreeAlarmCaches() {
  {
    TAlarmCacheList& cache = AlarmCacheState();
    const std::scoped_lock lock(cache.Lock);
    cache.Alarms.clear();
  }
  {
    TAlarmSpecList& list = AlarmSpecListState();
    const std::scoped_lock lock(list.Lock);
    list.Entries.clear();
  }
  SetAlarmPots({});
  TControllerList& controllers = ControllerListState();
  const std::scoped_lock lock(controllers.Lock);
  controllers.Items.clear();
}

}  // namespace qardoa::krn
