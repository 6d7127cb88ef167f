// Records the controller upload calls of a request handler or data-change applier in
// place of the uploads, for tests of the callers that have no controllers to reach.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel/feeds/key_zone_uploads.h"

namespace qardoa::krn {

// One recorded upload call: the routine's name, the zone, holiday or -1, and the key events.
struct TKeyZoneUploadCall {
  std::string Routine;
  std::int32_t Id = -1;
  std::string ThrName;
  std::vector<TKrnKeysUploaderEvent> Keys;
};

class TKeyZoneUploadRecorder {
 public:
  static TKeyZoneUploadRecorder& Instance() {
    static TKeyZoneUploadRecorder recorder;
    return recorder;
  }
  void Add(TKeyZoneUploadCall Call) {
    std::lock_guard lock(fLock);
    fCalls.push_back(std::move(Call));
  }
  std::vector<TKeyZoneUploadCall> Take() {
    std::lock_guard lock(fLock);
    return std::exchange(fCalls, {});
  }

 private:
  std::mutex fLock;
  std::vector<TKeyZoneUploadCall> fCalls;
};

inline std::vector<TKeyZoneUploadCall> TakeKeyZoneUploadCalls() { return TKeyZoneUploadRecorder::Instance().Take(); }

// Stand-ins of the upload routines that record their calls.
inline void RecordChangeKeysIntoDevs(std::vector<TKrnKeysUploaderEvent>& List, TDM_44*) {
  TKeyZoneUploadRecorder::Instance().Add({"ChangeKeysIntoDevs", -1, "", std::exchange(List, {})});
}
inline std::int32_t RecordAddTZbyNCNToAllDevices(std::int32_t NCN, TDM_44*, const std::string& ThrName) {
  TKeyZoneUploadRecorder::Instance().Add({"AddTZbyNCNToAllDevices", NCN, ThrName, {}});
  return 0;
}
inline std::int32_t RecordDelTZbyNCNFromAllDevices(std::int32_t NCN, const std::string& ThrName) {
  TKeyZoneUploadRecorder::Instance().Add({"DelTZbyNCNFromAllDevices", NCN, ThrName, {}});
  return 0;
}
inline std::int32_t RecordAddHolydayByIdToAllDevices(std::int32_t Id, TDM_44*, const std::string& ThrName) {
  TKeyZoneUploadRecorder::Instance().Add({"AddHolydayByIdToAllDevices", Id, ThrName, {}});
  return 0;
}
inline std::int32_t RecordDeleteHolydayByIdFromAllDevices(std::int32_t Id, const std::string& ThrName) {
  TKeyZoneUploadRecorder::Instance().Add({"DeleteHolydayByIdFromAllDevices", Id, ThrName, {}});
  return 0;
}

// Points the handler's upload procedures at the recorder (called where they are visible).
#define RECORD_KEY_ZONE_UPLOADS(H)                                        \
  do {                                                                    \
    (H).ChangeKeysIntoDevs = &RecordChangeKeysIntoDevs;                   \
    (H).AddTZbyNCNToAllDevices = &RecordAddTZbyNCNToAllDevices;           \
    (H).DelTZbyNCNFromAllDevices = &RecordDelTZbyNCNFromAllDevices;       \
    (H).AddHolydayByIdToAllDevices = &RecordAddHolydayByIdToAllDevices;   \
    (H).DeleteHolydayByIdFromAllDevices = &RecordDeleteHolydayByIdFromAllDevices; \
  } while (false)

}  // namespace qardoa::krn
