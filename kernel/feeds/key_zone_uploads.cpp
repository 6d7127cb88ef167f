#include "kernel/feeds/key_zone_uploads.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TKeyZoneUploadRecords {
  std::mutex Lock;
  std::vector<TKeyZoneUploadCall> Calls;
};

TKeyZoneUploadRecords& KeyZoneUploadRecords() {
  static TKeyZoneUploadRecords records;
  return records;
}

void RecordUpload(TKeyZoneUploadCall Call) {
  std::lock_guard lock(KeyZoneUploadRecords().Lock);
  KeyZoneUploadRecords().Calls.push_back(std::move(Call));
}

}  // namespace

// pending: database operations: client feeds, persons and imports
void ChangeKeysIntoDevs(std::vector<TKrnKeysUploaderEvent>& List, TDM_44*) {
  RecordUpload({"ChangeKeysIntoDevs", -1, "", std::exchange(List, {})});
}

// pending: database operations: client feeds, persons and imports
void AddTZbyNCNToAllDevices(std::int32_t NCN, TDM_44*, const std::string& ThrName) {
  RecordUpload({"AddTZbyNCNToAllDevices", NCN, ThrName, {}});
}

// pending: database operations: client feeds, persons and imports
void DelTZbyNCNFromAllDevices(std::int32_t NCN, const std::string& ThrName) {
  RecordUpload({"DelTZbyNCNFromAllDevices", NCN, ThrName, {}});
}

// pending: database operations: client feeds, persons and imports
void AddHolydayByIdToAllDevices(std::int32_t Id, TDM_44*, const std::string& ThrName) {
  RecordUpload({"AddHolydayByIdToAllDevices", Id, ThrName, {}});
}

// pending: database operations: client feeds, persons and imports
void DeleteHolydayByIdFromAllDevices(std::int32_t Id, const std::string& ThrName) {
  RecordUpload({"DeleteHolydayByIdFromAllDevices", Id, ThrName, {}});
}

void ChangeReadersTZNCN(std::int32_t Reader, std::int32_t NCN, std::uint16_t& Word0, std::uint16_t& Word1) {
  const std::uint16_t value = NCN == 1 ? 65535 : NCN == 2 ? 0 : static_cast<std::uint16_t>(NCN);
  if (Reader == 0) Word0 = value;
  if (Reader == 1) Word1 = value;
}

std::vector<TKeyZoneUploadCall> TakeKeyZoneUploadCalls() {
  std::lock_guard lock(KeyZoneUploadRecords().Lock);
  return std::exchange(KeyZoneUploadRecords().Calls, {});
}

}  // namespace qardoa::krn
