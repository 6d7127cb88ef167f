#include "kernel/alarms/reaction_link_cache.h"

#include <algorithm>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"

namespace qardoa::krn {
namespace {

bool LinkLogOn() { return CacheReactLogOn.load(std::memory_order_relaxed); }
void LinkLog(const std::string& Text) { WriteCacheReactLog(Text); }

// How many parts of the key a comparison looks at.
enum class TLinkKeyParts { Exec, ExecCust, Full };

template <class T>
std::int32_t LinkCmp(T A, T B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

// Executor, card, the device only for a negative card, then the alarm.
std::int32_t LinkCompare(const TReactLinkAlarm& A, const TReactLinkAlarm& B, TLinkKeyParts Parts) {
  if (const std::int32_t c = LinkCmp(A.idExec, B.idExec); c != 0 || Parts == TLinkKeyParts::Exec) return c;
  if (const std::int32_t c = LinkCmp(A.idCust, B.idCust); c != 0) return c;
  if (A.idCust < 0) {
    if (const std::int32_t c = LinkCmp(A.idDevice, B.idDevice); c != 0) return c;
  }
  if (Parts == TLinkKeyParts::ExecCust) return 0;
  return LinkCmp(A.idAlarm, B.idAlarm);
}

TReactLinkAlarm LinkKey(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice, std::uint32_t idAlarm) {
  TReactLinkAlarm key{};
  key.idExec = idExec;
  key.idCust = idCust;
  key.idDevice = idDevice;
  key.idAlarm = idAlarm;
  return key;
}

using TLinkSlots = std::vector<std::unique_ptr<TReactLinkAlarm>>;

TLinkSlots::const_iterator LinkLowerBound(const TLinkSlots& Slots, const TReactLinkAlarm& Key, TLinkKeyParts Parts) {
  return std::lower_bound(Slots.begin(), Slots.end(), Key,
                          [Parts](const std::unique_ptr<TReactLinkAlarm>& e, const TReactLinkAlarm& k) {
                            return LinkCompare(*e, k, Parts) < 0;
                          });
}

std::int32_t LinkCopyRange(const TLinkSlots& Slots, const TReactLinkAlarm& Key, TLinkKeyParts Parts,
                           TArrReactInfoAlarm& infoArr) {
  for (auto at = LinkLowerBound(Slots, Key, Parts); at != Slots.end() && LinkCompare(**at, Key, Parts) == 0; ++at)
    infoArr.push_back(**at);
  return static_cast<std::int32_t>(infoArr.size());
}

std::string LinkKeyText(const char* Fmt, std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                        std::uint32_t idAlarm) {
  return Format(Fmt, idExec, idCust, idDevice, idAlarm);
}

constexpr const char* kLinkAddKey = "idExec = %d; idCust = %d; idDevice = %d; idAlarm = %u";
constexpr const char* kLinkDelKey = "idExec = %d; idCust = %d; idDevice =%d; idAlarm = %u";

}  // namespace

TKrnCacheReactLinkAlarm::TKrnCacheReactLinkAlarm()
    : fMutex("TKrnCacheReactLinkAlarm", TReactCacheLock::TRank::Inner) {
  cacheReactLinkAlarm.reserve(kStartCapacity);
}

TKrnCacheReactLinkAlarm::~TKrnCacheReactLinkAlarm() {
  try {
    cacheReactLinkAlarm.clear();
  } catch (const std::exception& e) {
    KrnLogError("TKrnCacheReactLinkAlarm.Destroy", e.what());
  }
}

bool TKrnCacheReactLinkAlarm::Add(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                                  std::uint32_t idAlarm, std::uint16_t state, TDateTime dt, std::int32_t dtOffset) {
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheReactLinkAlarm.Add(idExec = %d; idCust = %d; idDevice= %d; idAlarm = %u):", idExec,
                      idCust, idDevice, idAlarm);
      },
      false, [&] {
        const bool log = LinkLogOn();
        const std::string key = log ? LinkKeyText(kLinkAddKey, idExec, idCust, idDevice, idAlarm) : std::string();
        return ReactCallGuarded([&] { return "TKrnCacheReactLinkAlarm._Add(" + key + "):"; }, false, [&] {
          if (log) {
            LinkLog("Начали TKrnCacheReactLinkAlarm._Add:");
            LinkLog("  Пытаемся добавить в кэш cacheReactLinkAlarm запись с " + key);
          }
          bool result = false;
          std::int32_t count = 0;
          {
            TReactWriteGuard guard(fMutex, 1, 2);
            const TReactLinkAlarm wanted = LinkKey(idExec, idCust, idDevice, idAlarm);
            const auto at = LinkLowerBound(cacheReactLinkAlarm, wanted, TLinkKeyParts::Full);
            if (at != cacheReactLinkAlarm.end() && LinkCompare(**at, wanted, TLinkKeyParts::Full) == 0) {
              result = (*at)->state != state;
              (*at)->state = state;
            } else {
              const auto index = at - cacheReactLinkAlarm.begin();  // growing moves the slots
              if (static_cast<std::int32_t>(cacheReactLinkAlarm.size()) + 1 >= cacheReactLinkAlarmCapacity) {
                if (cacheReactLinkAlarmCapacity + kCapacityStep > kMaxCapacity) return false;
                cacheReactLinkAlarmCapacity += kCapacityStep;
                cacheReactLinkAlarm.reserve(static_cast<std::size_t>(cacheReactLinkAlarmCapacity));
              }
              auto rec = std::make_unique<TReactLinkAlarm>(wanted);
              rec->state = state;
              rec->dtCall = dt;
              rec->dtOffset = dtOffset;
              cacheReactLinkAlarm.insert(cacheReactLinkAlarm.begin() + index, std::move(rec));
              result = true;
            }
            count = static_cast<std::int32_t>(cacheReactLinkAlarm.size());
          }
          if (log) {
            LinkLog("  Добавили/Обновили в кэш cacheReactLinkAlarm запись с " + key);
            LinkLog(Format("  Сейчас в кэше cacheReactLinkAlarm записей = %d", count));
            LinkLog("Закончили TKrnCacheReactLinkAlarm._Add:");
          }
          return result;
        });
      });
}

bool TKrnCacheReactLinkAlarm::Del(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                                  std::uint32_t idAlarm) {
  const auto key = [&] { return LinkKeyText(kLinkDelKey, idExec, idCust, idDevice, idAlarm); };
  return ReactCallGuarded([&] { return "TKrnCacheReactLinkAlarm.Del(" + key() + "):"; }, false, [&] {
    const bool log = LinkLogOn();
    if (log) {
      LinkLog("Начали TKrnCacheReactLinkAlarm.Del:");
      LinkLog("  Пытаемся удалить из кэша cacheReactLinkAlarm запись с " + key());
    }
    bool removed = false;
    std::int32_t before = 0;
    std::int32_t after = 0;
    {
      TReactWriteGuard guard(fMutex, 3, 4);
      before = static_cast<std::int32_t>(cacheReactLinkAlarm.size());
      const TReactLinkAlarm wanted = LinkKey(idExec, idCust, idDevice, idAlarm);
      const auto at = LinkLowerBound(cacheReactLinkAlarm, wanted, TLinkKeyParts::Full);
      if (at != cacheReactLinkAlarm.end() && LinkCompare(**at, wanted, TLinkKeyParts::Full) == 0) {
        cacheReactLinkAlarm.erase(at);
        removed = true;
      }
      after = static_cast<std::int32_t>(cacheReactLinkAlarm.size());
    }
    if (log) {
      LinkLog(Format("  Сейчас в кэше cacheReactLinkAlarm записей = %d", before));
      if (removed) LinkLog("  Удалили из кэша cacheReactLinkAlarm запись с " + key());
      LinkLog(Format("  Сейчас в кэше cacheReactLinkAlarm записей = %d", after));
      LinkLog("Закончили TKrnCacheReactLinkAlarm.Del:");
    }
    return removed;
  });
}

std::optional<TReactLinkAlarm> TKrnCacheReactLinkAlarm::Get(std::int32_t idExec, std::int32_t idCust,
                                                            std::int32_t idDevice, std::uint32_t idAlarm) {
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheReactLinkAlarm.Get(idExec = %d; idCust = %d; idDevice = %d; idAlarm = %u):", idExec,
                      idCust, idDevice, idAlarm);
      },
      std::optional<TReactLinkAlarm>(), [&]() -> std::optional<TReactLinkAlarm> {
        const bool log = LinkLogOn();
        if (log) LinkLog("Начали TKrnCacheReactLinkAlarm._Get:");
        std::optional<TReactLinkAlarm> copy;
        {
          TReactReadGuard guard(fMutex, 5);
          const TReactLinkAlarm wanted = LinkKey(idExec, idCust, idDevice, idAlarm);
          const auto at = LinkLowerBound(cacheReactLinkAlarm, wanted, TLinkKeyParts::Full);
          if (at != cacheReactLinkAlarm.end() && LinkCompare(**at, wanted, TLinkKeyParts::Full) == 0) copy = **at;
        }
        if (log) {
          if (copy)
            LinkLog(Format("  Нашли в кэше TKrnCacheReactLinkAlarm запись с idExec = %d; idCust = %d; "
                           "idDevice = %d; idAlarm = %u",
                           idExec, idCust, idDevice, idAlarm));
          LinkLog("Закончили TKrnCacheReactLinkAlarm._Get:");
        }
        return copy;
      });
}

std::int32_t TKrnCacheReactLinkAlarm::Get(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                                          TArrReactInfoAlarm& infoArr) {
  infoArr.clear();
  return ReactCallGuarded(
      [&] {
        return Format("TKrnCacheReactLinkAlarm.Get(idExec = %d; idCust = %d; idDevice = %d):", idExec, idCust,
                      idDevice);
      },
      0, [&] {
        const bool log = LinkLogOn();
        if (log) LinkLog("Начали TKrnCacheReactLinkAlarm._Get(idExec, idCust, idDevice):");
        std::int32_t count = 0;
        {
          TReactReadGuard guard(fMutex, 6);
          count = LinkCopyRange(cacheReactLinkAlarm, LinkKey(idExec, idCust, idDevice, 0), TLinkKeyParts::ExecCust,
                                infoArr);
        }
        if (log) LinkLog("Закончили TKrnCacheReactLinkAlarm._Get(idExec, idCust, idDevice):");
        return count;
      });
}

std::int32_t TKrnCacheReactLinkAlarm::Get(std::int32_t idExec, TArrReactInfoAlarm& infoArr) {
  infoArr.clear();
  return ReactCallGuarded([&] { return Format("TKrnCacheReactLinkAlarm.Get(idExec = %d):", idExec); }, 0, [&] {
    TReactReadGuard guard(fMutex, 7);
    return LinkCopyRange(cacheReactLinkAlarm, LinkKey(idExec, 0, 0, 0), TLinkKeyParts::Exec, infoArr);
  });
}

std::int32_t TKrnCacheReactLinkAlarm::Count() {
  return ReactCallGuarded([] { return std::string("TKrnCacheReactLinkAlarm.Count"); }, 0, [&] {
    TReactReadGuard guard(fMutex, 0);
    return static_cast<std::int32_t>(cacheReactLinkAlarm.size());
  });
}

}  // namespace qardoa::krn
