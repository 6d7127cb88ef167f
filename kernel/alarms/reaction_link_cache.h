// For every executor, the alarms it is on: card, device, the executor's state word as last
// stored and the time of the call. The reaction-alarm cache keeps it in step with every
// state change, so the alarms of a crew are found without walking the alarm cache. One
// instance per kernel process, reached through KrnCacheReactLinkAlarm(). Readers get
// copies; the records themselves never leave the cache.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/alarms/reaction_lock.h"

namespace qardoa::krn {

// The card of a mobile object's alarm; such an alarm is known by its device alone.
inline constexpr std::int32_t kMobileObjectCard = -12345;

#pragma pack(push, 1)
struct TReactLinkAlarm {
  std::int32_t idExec = 0;
  std::int32_t idCust = 0;
  std::int32_t idDevice = 0;
  std::uint32_t idAlarm = 0;
  std::uint16_t state = 0;
  TDateTime dtCall = 0;  // UTC
  std::int32_t dtOffset = 0;
};
#pragma pack(pop)
static_assert(sizeof(TReactLinkAlarm) == 30);

using TArrReactInfoAlarm = std::vector<TReactLinkAlarm>;

class TKrnCacheReactLinkAlarm;
// The process's instance; null before CreateReactCaches and after FreeReactCaches.
TKrnCacheReactLinkAlarm* KrnCacheReactLinkAlarm() noexcept;

class TKrnCacheReactLinkAlarm {
 public:
  static constexpr std::int32_t kStartCapacity = 1024;
  static constexpr std::int32_t kCapacityStep = 1024;
  static constexpr std::int32_t kMaxCapacity = 131072;

  TKrnCacheReactLinkAlarm();
  ~TKrnCacheReactLinkAlarm();
  TKrnCacheReactLinkAlarm(const TKrnCacheReactLinkAlarm&) = delete;
  TKrnCacheReactLinkAlarm& operator=(const TKrnCacheReactLinkAlarm&) = delete;

  // An existing link only takes the state (true when it changed); a new one takes all
  // values (false at the capacity limit).
  bool Add(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice, std::uint32_t idAlarm,
           std::uint16_t state, TDateTime dt, std::int32_t dtOffset);
  // False when there was no such link.
  bool Del(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice, std::uint32_t idAlarm);
  std::optional<TReactLinkAlarm> Get(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                                     std::uint32_t idAlarm);
  // Copies of the links of the executor and card (and device, for a negative card), in
  // key order; answers their count.
  std::int32_t Get(std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice, TArrReactInfoAlarm& infoArr);
  // Copies of every link of the executor, in key order; answers their count.
  std::int32_t Get(std::int32_t idExec, TArrReactInfoAlarm& infoArr);

  std::int32_t Count();

 private:
  TReactCacheLock fMutex;
  std::vector<std::unique_ptr<TReactLinkAlarm>> cacheReactLinkAlarm;
  std::int32_t cacheReactLinkAlarmCapacity = kStartCapacity;
};

}  // namespace qardoa::krn
