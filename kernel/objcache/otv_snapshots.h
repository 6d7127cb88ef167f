// The responder states last stashed for each client link, per device: the database
// module stashes a device's states for a link, later applies and drops the stash, and the
// device-message interpreters refresh a device's stored states on all links. There is one
// store per kernel, made by Create with the other caches and freed by Destroy; until then
// every operation answers false.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TOtvShlSnapshot {
  std::uint64_t ClientLink = 0;
  std::int32_t DevId = 0;
  std::int32_t State = 0;
  std::int32_t StateEx = 0;
  std::int32_t StateHw = 0;
  TDateTime ExistsFrom = 0;  // when the record was stored or last refreshed
};
#pragma pack(pop)
static_assert(sizeof(TOtvShlSnapshot) == 32);

// Room of the store when made; a full store grows by as much.
inline constexpr std::int32_t kOtvSnapshotsFirstCapacity = 16384;

class TkrnOtvSnapshots {
 public:
  static void Create();
  static void Destroy();
  static bool Exists();

  // Without DoReplaceExisting a stored pair stays as it is (false).
  static bool AddDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t State,
                         std::int32_t StateEx, std::int32_t StateHw, bool DoReplaceExisting);
  static bool DelDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink);
  // With DoDropInfo the pair is removed after the read.
  static bool GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, TOtvShlSnapshot& Rec,
                            bool DoDropInfo);
  static bool GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t& State,
                            std::int32_t& StateEx, std::int32_t& StateHw, bool DoDropInfo);
  // Updates the object's state snapshots on all links; true when it had one.
  static bool UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State, std::int32_t StateEx,
                                   std::int32_t StateHw);
  // Writes the store to the named log, for diagnosis.
  static void WriteTableToFile(const std::string& FileName);

  // Records in use and room, read for diagnosis.
  static std::int32_t Count();
  static std::int32_t Capacity();
};

}  // namespace qardoa::krn
