// The daily vehicle statistics: per vehicle unit (type 169) the SMS received and sent, the
// GPRS bytes received and sent, and the connects and disconnects of its link today. The
// counters are saved into "StatCar YYYY_MM_DD.sav" in the kernel's log folder of the day
// (an INI file: one section per unit, named by its id, and "TOTALINFORMATION" with the
// sums) and reloaded from it at start and on configuration changes.
//
// One lock guards the list through reload, save and increment, so concurrent increments
// lose nothing; file writes are serialised apart from it, so counting threads do not wait
// for the disk except on the first count of a new day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TSMSGPRSInfo {
  std::int32_t OBJID = 0;
  std::int32_t SMS_In = 0;
  std::int32_t SMS_Out = 0;
  std::int32_t GPRS_In = 0;
  std::int32_t GPRS_Out = 0;
  std::int32_t CONNECTED = 0;
  std::int32_t DISCONNECTED = 0;
  TDateTime CarStatDATE = 0;  // when the counters were last loaded or reset
  TShortStr<20> fGPSID{};

  std::string GetGPSID() const { return fGPSID.Get(); }
  void SetGPSID(std::string_view Value) { fGPSID.Set(Value); }
};
#pragma pack(pop)
static_assert(sizeof(TSMSGPRSInfo) == 57);

// Rebuilds the list from the object cache and today's file.
void RefillCarListStat();
// Writes the list and the totals into today's file; nothing before the first reload.
void SaveCarListStat();
// Adds the increments to the unit's counters. A call during a reload waits for it at most
// 6 s, then is dropped; a unit not in the list (added after the last reload) is not counted.
void IncCarListStat(std::int32_t ObjId, std::int32_t SmsIn, std::int32_t SmsOut, std::int32_t GprsIn,
                    std::int32_t GprsOut, std::int32_t Connects, std::int32_t Disconnects);
// The kernel start clears the loaded flag: counting waits for the first reload.
void ClearCarListStatLoaded();

// Today's statistics file.
std::string CarListStatFileName();
// A copy of the list, for diagnosis.
std::vector<TSMSGPRSInfo> CarListStatCopy();

}  // namespace qardoa::krn
