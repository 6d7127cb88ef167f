#include "kernel/alarms/reaction_executor_cache.h"

#include <algorithm>
#include <stdexcept>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"

namespace qardoa::krn {
namespace {

bool ExecLogOn() { return CacheReactLogOn.load(std::memory_order_relaxed); }
void ExecLog(const std::string& Text) { WriteCacheReactLog(Text); }

std::string ExecPlace(std::string_view Text) { return "TKrnCacheReactexec." + std::string(Text); }

}  // namespace

TKrnCacheReactexec::TKrnCacheReactexec()
    : mutex("TKrnCacheReactexec", TReactCacheLock::TRank::Inner) {
  cacheReactexec.reserve(kStartCapacity);
}

TKrnCacheReactexec::~TKrnCacheReactexec() {
  try {
    cacheReactexec.clear();
    idxReactexecOnline.clear();
    idxReactexecOnlineUser.clear();
  } catch (const std::exception& e) {
    KrnLogError("TKrnCacheReactexec.Destroy", e.what());
  }
}

std::int32_t TKrnCacheReactexec::_Find(std::int32_t idExec, bool& found) const {
  const auto at = std::lower_bound(cacheReactexec.begin(), cacheReactexec.end(), idExec,
                                   [](const std::unique_ptr<TExecInfo>& e, std::int32_t id) { return e->idExec < id; });
  found = at != cacheReactexec.end() && (*at)->idExec == idExec;
  return static_cast<std::int32_t>(at - cacheReactexec.begin());
}

TExecInfo* TKrnCacheReactexec::_Get(std::int32_t idExec) {
  bool found = false;
  const std::int32_t at = _Find(idExec, found);
  return found ? cacheReactexec[static_cast<std::size_t>(at)].get() : nullptr;
}

bool TKrnCacheReactexec::Add(std::uint16_t execType, std::int32_t idExec, std::int16_t isActive,
                             std::string_view name) {
  return ReactCallGuarded(
      [&] { return Format(ExecPlace("Add(typeOwner = %d; idExec = %d):"), execType, idExec); }, false, [&] {
        const bool log = ExecLogOn();
        if (log) {
          ExecLog("Начали krnCacheReactexec.Add:");
          ExecLog(Format("  Пытаемся добавить в кэш cacheReactexec запись с typeOwner = %d; idExec = %d",
                         execType, idExec));
        }
        auto rec = std::make_unique<TExecInfo>();
        rec->idExec = idExec;
        rec->execType = execType;
        rec->fname.Set(name);
        rec->isActive = isActive;
        std::int32_t count = 0;
        {
          TReactWriteGuard guard(mutex, 1);
          bool found = false;
          const std::int32_t at = _Find(idExec, found);
          if (found) {
            cacheReactexec[static_cast<std::size_t>(at)] = std::move(rec);
          } else {
            // Only a new record needs room; replacing one works at the limit too.
            if (static_cast<std::int32_t>(cacheReactexec.size()) + 1 >= cacheReactexecCapacity) {
              if (cacheReactexecCapacity + kCapacityStep > kMaxCapacity) return false;
              cacheReactexecCapacity += kCapacityStep;
              cacheReactexec.reserve(static_cast<std::size_t>(cacheReactexecCapacity));
            }
            cacheReactexec.insert(cacheReactexec.begin() + at, std::move(rec));
          }
          count = static_cast<std::int32_t>(cacheReactexec.size());
        }
        if (log) {
          ExecLog(Format("  Добавили/Обновили в кэш cacheReactexec запись с typeOwner = %d; idExec = %d",
                         execType, idExec));
          ExecLog(Format("  Сейчас в кэше cacheReactexec записей = %d", count));
          ExecLog("Закончили krnCacheReactexec.Add:");
        }
        return true;
      });
}

bool TKrnCacheReactexec::Del(std::int32_t idExec, bool& delStatus) {
  delStatus = false;
  return ReactCallGuarded([&] { return Format(ExecPlace("Del(idExec = %d):"), idExec); }, false, [&] {
    const bool log = ExecLogOn();
    if (log) {
      ExecLog("Начали KrnReactInfo.DelReactInfo:");
      ExecLog(Format("  Пытаемся удалить из кэша krnReactInfoIdx запись с idExec = %d", idExec));
    }
    std::int32_t before = 0;
    std::int32_t after = 0;
    bool removed = false;
    {
      TReactWriteGuard guard(mutex, 4, 5);
      before = static_cast<std::int32_t>(cacheReactexec.size());
      bool found = false;
      const std::int32_t at = _Find(idExec, found);
      if (found) {
        delStatus = cacheReactexec[static_cast<std::size_t>(at)]->fstate.Length() != 0;
        cacheReactexec.erase(cacheReactexec.begin() + at);
        removed = true;
      }
      after = static_cast<std::int32_t>(cacheReactexec.size());
    }
    if (log) {
      ExecLog(Format("  Сейчас в кэше krnReactInfoIdx записей = %d", before));
      if (removed) ExecLog(Format("  Удалили из кэша krnReactInfoIdx запись с idExec = %d", idExec));
      ExecLog(Format("  Сейчас в кэше krnReactInfoIdx записей = %d", after));
      ExecLog("Закончили KrnReactInfo.DelReactInfo:");
    }
    return true;
  });
}

std::optional<TExecInfo> TKrnCacheReactexec::Get(std::int32_t idExec) {
  return ReactCallGuarded([&] { return Format(ExecPlace("Get(idExec = %d):"), idExec); }, std::optional<TExecInfo>(),
                          [&]() -> std::optional<TExecInfo> {
                            const bool log = ExecLogOn();
                            if (log) ExecLog("Начали krnCacheReactexec._Get:");
                            std::optional<TExecInfo> copy;
                            {
                              TReactReadGuard guard(mutex, 2);
                              if (const TExecInfo* rec = _Get(idExec)) copy = *rec;
                            }
                            if (log) {
                              if (copy) ExecLog(Format("  Нашли в кэше cacheReactexec запись с idExec = %d", idExec));
                              ExecLog("Закончили krnCacheReactexec.Get:");
                            }
                            return copy;
                          });
}

std::string TKrnCacheReactexec::GetName(std::int32_t idExec) {
  return ReactCallGuarded([] { return ExecPlace("GetName"); }, std::string(), [&] {
    TReactReadGuard guard(mutex, 0);
    const TExecInfo* rec = _Get(idExec);
    return rec != nullptr ? rec->GetName() : std::string();
  });
}

bool TKrnCacheReactexec::ContainsExec(std::int32_t idExec) {
  return ReactCallGuarded([] { return ExecPlace("ContainsExec"); }, false, [&] {
    TReactReadGuard guard(mutex, 0);
    return _Get(idExec) != nullptr;
  });
}

std::optional<std::uint16_t> TKrnCacheReactexec::GetType(std::int32_t idExec) {
  return ReactCallGuarded([] { return ExecPlace("GetType"); }, std::optional<std::uint16_t>(),
                          [&]() -> std::optional<std::uint16_t> {
                            TReactReadGuard guard(mutex, 0);
                            const TExecInfo* rec = _Get(idExec);
                            if (rec == nullptr) return std::nullopt;
                            return rec->execType;
                          });
}

template <class TChange>
bool TKrnCacheReactexec::_Update(std::int32_t idExec, std::int32_t TraceNo, TChange&& Change) {
  TReactWriteGuard guard(mutex, TraceNo);
  TExecInfo* rec = _Get(idExec);
  if (rec == nullptr) return false;
  Change(*rec);
  return true;
}

bool TKrnCacheReactexec::UpdateName(std::int32_t idExec, std::string_view name) {
  return ReactCallGuarded([&] { return Format(ExecPlace("UpdateName(idExec = %d; name = %s):"), idExec, name); },
                          false, [&] { return _Update(idExec, 3, [&](TExecInfo& r) { r.fname.Set(name); }); });
}

bool TKrnCacheReactexec::UpdateState(std::int32_t idExec, std::string_view state) {
  return ReactCallGuarded(
      [&] { return Format(ExecPlace("UpdateState(idExec = %d; state = %s):"), idExec, state); }, false,
      [&] { return _Update(idExec, 7, [&](TExecInfo& r) { r.fstate.Set(state); }); });
}

bool TKrnCacheReactexec::UpdateYxolIdent(std::int32_t idExec, std::string_view identYxol) {
  return ReactCallGuarded(
      [&] { return Format(ExecPlace("UpdateYxolIdent(idExec = %d; identYxol = %s):"), idExec, identYxol); }, false,
      [&] { return _Update(idExec, 9, [&](TExecInfo& r) { r.fyxolIdent.Set(identYxol); }); });
}

bool TKrnCacheReactexec::UpdateIsActive(std::int32_t idExec, std::int16_t isActive) {
  return ReactCallGuarded(
      [&] { return Format(ExecPlace("UpdateIsActive(idExec = %d; isActive = %d):"), idExec, isActive); }, false,
      [&] {
        if (isActive < 0) return false;
        return _Update(idExec, 6, [&](TExecInfo& r) { r.isActive = isActive; });
      });
}

Tabc TKrnCacheReactexec::GetAllReactByYxolIdent(std::string_view identYxol) {
  return ReactCallGuarded(
      [&] { return Format(ExecPlace("GetAllReactByYxolIdent(identYxol = %s):"), identYxol); }, Tabc(), [&] {
        Tabc ids;
        if (identYxol.empty()) return ids;
        TReactReadGuard guard(mutex, 10);
        for (const auto& rec : cacheReactexec) {
          if (rec->execType == kExecTypeCrew && rec->GetYxolIdent() == identYxol) ids.push_back(+rec->idExec);
        }
        return ids;
      });
}

Tabc TKrnCacheReactexec::GetAllReactByType(std::uint16_t execType) {
  return ReactCallGuarded([&] { return Format(ExecPlace("GetAllReactByType(execType = %d):"), execType); }, Tabc(),
                          [&] {
                            Tabc ids;
                            TReactReadGuard guard(mutex, 11);
                            for (const auto& rec : cacheReactexec) {
                              if (rec->execType == execType) ids.push_back(+rec->idExec);
                            }
                            return ids;
                          });
}

namespace {

bool OnlineListsDiffer(const std::vector<TExecOnline>& A, const std::vector<TExecOnline>& B) {
  if (A.size() != B.size()) return true;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (A[i].idExec != B[i].idExec || A[i].users.size() != B[i].users.size()) return true;
    for (std::size_t u = 0; u < A[i].users.size(); ++u) {
      if (A[i].users[u].id != B[i].users[u].id || A[i].users[u].mask != B[i].users[u].mask) return true;
    }
  }
  return false;
}

}  // namespace

bool TKrnCacheReactexec::RefreshOnline(const std::vector<TExecOnline>& arr, const std::vector<std::int32_t>& arrUser) {
  return ReactCallGuarded([] { return ExecPlace("RefreshOnline"); }, false, [&] {
    std::vector<TExecOnline> online;
    TExecOnlineArrHelper::Copy(arr, online);
    std::vector<std::int32_t> users(arrUser);
    TReactWriteGuard guard(mutex, 0);
    if (!OnlineListsDiffer(arr, idxReactexecOnline)) return false;
    idxReactexecOnline = std::move(online);
    idxReactexecOnlineUser = std::move(users);
    return true;
  });
}

bool TKrnCacheReactexec::RefreshUser(std::int32_t id) {
  return ReactCallGuarded([] { return ExecPlace("RefreshUser"); }, false, [&] {
    TReactReadGuard guard(mutex, 0);
    return std::find(idxReactexecOnlineUser.begin(), idxReactexecOnlineUser.end(), id) !=
           idxReactexecOnlineUser.end();
  });
}

std::int32_t TKrnCacheReactexec::Count() {
  return ReactCallGuarded([] { return ExecPlace("Count"); }, 0, [&] {
    TReactReadGuard guard(mutex, 0);
    return static_cast<std::int32_t>(cacheReactexec.size());
  });
}

}  // namespace qardoa::krn
