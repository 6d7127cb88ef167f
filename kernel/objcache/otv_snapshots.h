// The state snapshots of objects that the client links keep.
// pending: Object configuration cache
#pragma once

#include <cstdint>

namespace qardoa::krn {

class TkrnOtvSnapshots {
 public:
  // Updates the object's state snapshots on all links.
  static void UpdateAllRecsByDevId(std::int32_t ObjId, std::int32_t State, std::int32_t StateEx,
                                   std::int32_t StateHw);
  // Stores the states of (device, link); without DoReplaceExisting a stored pair is kept.
  static bool AddDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t State,
                         std::int32_t StateEx, std::int32_t StateHw, bool DoReplaceExisting);
  // Removes the pair; false when it was not stored.
  static bool DelDevInfo(std::int32_t DeviceId, std::uint64_t ClientLink);
  // The states of the pair; with DoDropInfo the pair is removed afterwards.
  static bool GetDeviceInfo(std::int32_t DeviceId, std::uint64_t ClientLink, std::int32_t& State,
                            std::int32_t& StateEx, std::int32_t& StateHw, bool DoDropInfo);
  // Forgets every snapshot.
  static void Clear();
};

}  // namespace qardoa::krn
