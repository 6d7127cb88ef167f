// Small in-memory lists of the request server: alarm sounds of workstations, mute flags of
// video cameras, an auto-started client's settings and a device list with a test status
// per device. Each list belongs to the object that creates it and is used from one thread
// at a time (or under its owner's lock).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

struct TRecSoundsRARM {
  std::int32_t typeSnd = 0;  // sound kind
  std::int32_t tecCode = 0;  // technical code
  std::string wavFile;
  std::int32_t sndCode = 0;
  std::string defWavFile;
  std::int32_t defSndCode = 0;
  bool checked = false;
  std::int32_t loop = 0;  // repetitions
};

class TSoundsRARM {
 public:
  TSoundsRARM() = default;
  void Clear() { items.clear(); }
  void Add(std::int32_t typeSnd, std::int32_t tecCode, std::int32_t sndCode,
           std::int32_t defSndCode, std::string_view wavFile, std::string_view defWavFile,
           bool checked, std::int32_t loop);
  // The first record of that kind and code, its fields copied out; -1 when none (codes 0,
  // checked false, loop -1, the texts left as they were).
  std::int32_t Search(std::int32_t typeSnd, std::int32_t tecCode, std::int32_t& sndCode,
                      std::int32_t& defSndCode, std::string& wavFile, std::string& defWavFile,
                      bool& checked, std::int32_t& loop) const;
  std::int32_t Search(std::int32_t typeSnd, std::int32_t tecCode, std::int32_t& sndCode,
                      std::int32_t& defSndCode) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }

 private:
  std::vector<TRecSoundsRARM> items;
};

struct TRecVolVideoCam {
  std::int32_t id = 0;
  bool Mute = false;
};

class TVolVideoCam {
 public:
  // The last record of the camera, -1 when none.
  std::int32_t Search(std::int32_t id, bool& mute) const;
  // Appends only a camera not yet listed.
  void Add(std::int32_t id, bool mute);
  // Sets the flag of a listed camera (true); an unlisted one is added (false).
  bool SetMute(std::int32_t id, bool mute);
  // "<id>*<1|0>;" per record, e.g. "5*1;7*0;".
  std::string Save() const;
  // Replaces the list by the records of Save's form; segments whose id is no whole number
  // from 0 are skipped, text after the last ';' is ignored.
  void Add2(std::string_view Text);
  void Clear() { items.clear(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  const std::vector<TRecVolVideoCam>& Items() const { return items; }

 private:
  std::vector<TRecVolVideoCam> items;
};

// The settings of a client started automatically with the kernel.
class TDomClientsAutoLoad {
 public:
  TDomClientsAutoLoad(std::string_view port, std::string_view ip) : c_IP(ip), c_Port(port) {}
  std::string c_IP;
  std::string c_Port;
  bool isRun = false;
  bool showAlarms = false;
  bool showHuman = false;
  bool AutoRunLocal = false;
  bool isActive = false;
};

struct TDeviceStatus {
  std::int32_t StatusID = 0;
  TDateTime TimeStart = 0;
  std::int32_t TestCount = 0;
};

// Devices (not owned) with a test status each. A device record's first field is its
// 32-bit id.
template <class TDevice>
class TDevicesList {
  static_assert(std::is_standard_layout_v<TDevice> && sizeof(TDevice) >= sizeof(std::int32_t));

 public:
  // A new id is appended with the status (0, now, 0); a listed one gets the new pointer and
  // keeps its status.
  void Add(TDevice* Device) {
    const std::int32_t index = GetIdxByID(IdOf(*Device));
    if (index >= 0) {
      items[static_cast<std::size_t>(index)] = Device;
      return;
    }
    items.push_back(Device);
    statuses.push_back(FreshStatus());
  }
  TDevice* Get(std::int32_t Index) const { return Valid(Index) ? items[Slot(Index)] : nullptr; }
  void Refresh(std::int32_t Index, TDevice* Device) {
    if (Valid(Index)) items[Slot(Index)] = Device;
  }
  TDevice* GetByID(std::int32_t Id) const {
    const std::int32_t index = GetIdxByID(Id);
    return index >= 0 ? items[Slot(index)] : nullptr;
  }
  std::int32_t GetIdxByID(std::int32_t Id) const {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (IdOf(*items[i]) == Id) return static_cast<std::int32_t>(i);
    return -1;
  }
  void InitStatus() { statuses.assign(items.size(), FreshStatus()); }
  void InitStatusById(std::int32_t Id) {
    const std::int32_t index = GetIdxByID(Id);
    if (index >= 0) statuses[Slot(index)] = FreshStatus();
  }
  void SetStatus(std::int32_t Index, std::int32_t StatusId, std::int32_t TestCount, TDateTime Time) {
    if (Valid(Index)) statuses[Slot(Index)] = {StatusId, Time, TestCount};
  }
  // The stored status, or (-1, now, 0) outside the list.
  TDeviceStatus GetStatus(std::int32_t Index) const {
    return Valid(Index) ? statuses[Slot(Index)] : TDeviceStatus{-1, Now(), 0};
  }
  void Clear() {
    items.clear();
    statuses.clear();
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }

 private:
  static std::int32_t IdOf(const TDevice& Device) {
    std::int32_t id = 0;
    std::memcpy(&id, &Device, sizeof id);
    return id;
  }
  static TDeviceStatus FreshStatus() { return {0, Now(), 0}; }
  static std::size_t Slot(std::int32_t Index) { return static_cast<std::size_t>(Index); }
  bool Valid(std::int32_t Index) const { return Index >= 0 && Index < Count(); }

  std::vector<TDevice*> items;
  std::vector<TDeviceStatus> statuses;
};

}  // namespace qardoa::krn
