// The active-alarm table: every open alarm in memory, so that the alarm operations, the
// packets to workstations and the alarm thread find a card's or device's alarms in a pot
// without the database. Records live in pages of 8,192 (at most 32 pages, 262,144 alarms)
// with a free list of released records, and four sorted pointer indexes: by id, by pot,
// by device and by card, each of the last three then by id. The database stays the record
// of truth; its callers mirror every change here.
//
// Answers are copies taken under the read side of "AlaMREWS". Every change raises
// TableVersion, which makes a stored packed snapshot stale.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/alarms/table_lock.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/id_lists.h"

#include "kernel/alarms/zipped_snapshot.h"

namespace qardoa::krn {

// In the low 16 bits of OperActionId: the alarm is being dropped.
inline constexpr std::uint32_t DroppedAlarmMark = 0xAA63;
// AlarmFact bits: tagged (the tag in bits 16..23), and the long-alarm mark of pot 4.
inline constexpr std::int32_t kAlarmFactTagged = 0x400;
inline constexpr std::int32_t kAlarmFactLongAlarm = 0x800;
// The pots in which an alarm's tag counts when ids are listed.
inline constexpr std::array<std::int32_t, 7> TaggedAlarmPots = {2, 4, 5, 7, 10, 13, 14};

class TkrnLocalAlarmTable {
 public:
  static constexpr std::int32_t kRecsPerPage = 8192;
  static constexpr std::int32_t kMaxPages = 32;
  static constexpr std::int32_t kMaxAlarms = kRecsPerPage * kMaxPages;

  TkrnLocalAlarmTable();
  ~TkrnLocalAlarmTable();
  TkrnLocalAlarmTable(const TkrnLocalAlarmTable&) = delete;
  TkrnLocalAlarmTable& operator=(const TkrnLocalAlarmTable&) = delete;

  std::int32_t TableVersion() const noexcept { return fTableVersion.load(); }
  std::int32_t AllAlarmCount() const noexcept { return fCount.load(); }

  // False for a duplicate id or a full table; nothing changes then.
  bool AddAlarm(const TAlarmRec& AR);
  bool DeleteAlarmById(std::uint32_t AlarmId);
  bool UpdateAlarmAttrs(std::uint32_t AlarmId, std::int32_t AlarmAttrs,
                        std::int32_t AlarmEventCode);

  std::optional<TAlarmRec> GetAlarmIdById(std::uint32_t AlarmId);
  bool GetAlarmDataById(std::uint32_t AlarmId, TAlarmRec& AlarmData);
  // The oldest alarm of the card or device in pot GlassId (1..31), or 0.
  std::uint32_t GetAlarmIdByCustIdGlassId(std::int32_t CustId, std::int32_t GlassId);
  std::uint32_t GetAlarmIdByObjIdGlassId(std::int32_t ObjId, std::int32_t GlassId);
  // GlassId -1 means any pot. A tagged alarm with tag Tag answers at once; with
  // DoGetUntagged the newest untagged alarm answers otherwise. By device, a tagged alarm
  // counts as untagged unless Tag is in 1..255.
  std::uint32_t GetAlarmIdByCustIdGlassIdTag(std::int32_t CustId, std::int32_t GlassId,
                                             std::int32_t Tag, bool DoGetUntagged);
  std::uint32_t GetAlarmIdByObjIdGlassIdTag(std::int32_t ObjId, std::int32_t GlassId,
                                            std::int32_t Tag, bool DoGetUntagged);
  // The alarms to act on: by card (narrowed by device and pot), else by device (narrowed
  // by pot), else every alarm of the pot.
  Tabu GetAlarmIdsList(std::int32_t CustId, std::int32_t ObjId, std::int32_t GlassId,
                       std::int32_t Tag, bool DoAddUntagged);
  // The card's first alarm whose pot bit is in PotMask (or, with DoCheckTempLongAlarm, a
  // long alarm of pot 4); bit 0 of ExceptCases passes over tagged alarms of pot 2.
  std::uint32_t GetExistedAlarmByCustIdPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                               bool DoCheckTempLongAlarm, std::int32_t ExceptCases);
  bool IsExistedAlarmByCustIdPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                     std::int32_t ExceptCases);
  // Removes what GetExistedAlarmByCustIdPotMask would find, appending each id to ALaList;
  // answers the number appended.
  std::int32_t RmAlarmByCustIdPotMask(std::int32_t CustId, std::uint32_t PotMask, Tabu& ALaList,
                                      bool DoCheckTempLongAlarm, std::int32_t ExceptCases);
  // Whether exactly one other alarm of the card stands with this one (same pot and device
  // in the card's leading run); PrcAlarmId gets the untagged one of them.
  bool xCheckSpecAlarm(std::uint32_t AlarmId, std::uint32_t& PrcAlarmId, std::int32_t ObjId);

  // Every alarm in id order. Meant for a caller inside ToggleAlarmsCS or ToggleAlarmsWrCS;
  // a caller outside them gets the read side for the copy.
  std::int32_t GeAllAlarms(std::vector<TAlarmRec>& AllAlarmRecs);
  void ToggleAlarmsCS(bool GoInside);
  void ToggleAlarmsWrCS(bool GoInside);

  // A copy of the stored snapshot when it was made at the current TableVersion.
  bool GetZippedAlarms(std::vector<std::uint8_t>& Buf, std::int32_t& ZAsize,
                       std::int32_t& ZARawSize);
  // Stores a copy at the current TableVersion; an empty buffer discards the stored one and
  // answers false. Without AcquireWrAcc the caller holds the write side already.
  bool SetZippedAlarms(std::span<const std::uint8_t> Buf, std::int32_t ZARawSize,
                       bool AcquireWrAcc);

  std::string GetMemInfo(std::int64_t& TotalInUse);

  // Diagnostics: the ids of each index in its order (id, pot, device, card), the pages in
  // use, the free list, and the address a record lives at (0 when absent).
  std::array<std::vector<std::uint32_t>, 4> IndexIds();
  std::int32_t PagesInUse();
  std::int32_t FreeListSize();
  std::uintptr_t RecordAddress(std::uint32_t AlarmId);

 private:
  enum TIdx : std::size_t { kIdxId, kIdxPot, kIdxObj, kIdxCust, kIdxCount };

  TAlarmRec* GetAlarmRecPtr(bool& FromFreeList);
  void GiveSlotBack(TAlarmRec* Rec, bool FromFreeList);
  bool iAddAlarm(const TAlarmRec& AR);
  bool iDeleteAlarmById(std::uint32_t AlarmId);
  std::int32_t FindById(std::uint32_t AlarmId) const;
  // Positions [First, Last) of a card's, device's or pot's entries in their index.
  void KeyRange(TIdx Which, std::int32_t Key, std::int32_t& First, std::int32_t& Last) const;
  TAlarmRec* const* Index(TIdx Which) const { return fIdx[Which].data(); }
  std::uint32_t FindByTag(TIdx Which, std::int32_t Key, std::int32_t GlassId, std::int32_t Tag,
                          bool DoGetUntagged, bool AnyTagCounts) const;
  std::uint32_t iGetExistedByPotMask(std::int32_t CustId, std::uint32_t PotMask,
                                     bool DoCheckTempLongAlarm, std::int32_t ExceptCases) const;

  std::array<std::unique_ptr<TAlarmRec[]>, kMaxPages> fPages;
  std::int32_t fLastPage = -1;
  std::int32_t fLastPageUsed = 0;
  std::vector<TAlarmRec*> fFree;
  std::int32_t fFreeCapacity = 0;
  std::array<std::vector<TAlarmRec*>, kIdxCount> fIdx;
  std::atomic<std::int32_t> fCount{0};
  std::atomic<std::int32_t> fTableVersion{0};

  TZippedSnapshot fZip;  // taken inside AlaMREWS, never around it

  TTableLock fAlaMREWS{"AlaMREWS"};
};

// The kernel's one alarm table; null before InitLocalAlarmsTable and after
// FreeLocalAlarmsTable.
TkrnLocalAlarmTable* LocalAlarmTable() noexcept;
bool InitLocalAlarmsTable();
void FreeLocalAlarmsTable();

}  // namespace qardoa::krn
