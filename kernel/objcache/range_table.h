// The table of customer-number ranges: each range of card numbers hangs under a root
// object of the tree (a station or a device), may be a sub-range of another range and
// says how many cards form one branch. Sorted by id under its own lock, which comes
// before the object-index lock.
//
// Coverage: a number n lies in a range when StartNumber <= n < StartNumber + width + e,
// e being 1 for a width of 29 and 0 otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/types/device_records.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

inline constexpr std::int32_t kRangesInitialCapacity = 2048;
inline constexpr std::int32_t kRangesGrowStep = 256;
// Bytes of one range record in the memory figures, and of one record of the stream form.
inline constexpr std::int32_t kRangeRecSize = 34;
inline constexpr std::int32_t kRangeStreamRecSize = 102;

// The last number a range covers.
std::int64_t RangeLastNumber(const TRangeTableRec& R) noexcept;
bool RangeCovers(const TRangeTableRec& R, std::int32_t CustNum) noexcept;

class TObjRanges {
 public:
  explicit TObjRanges(TkrnObjCh& Cache);

  // Adds the range, or overwrites the stored range of that id in place; the label is
  // the table's own copy. Raises the version either way.
  bool Ranges_AddRange(std::int32_t fID, std::int32_t RootObjId, std::int32_t ParentRangeId,
                       std::int32_t PrimaryRootId, std::int32_t StartNumber, std::int32_t width,
                       std::int32_t CardsPerBranch, const std::string& RangeLabel);
  // True when removed; the version is raised whether or not it was there.
  bool Ranges_DeleteRange(std::int32_t RangeId);
  // Empties the table; the version stays.
  void Ranges_ClearAllRanges();

  // Look-ups clear their out-value first; the copies carry their own label.
  bool Ranges_GetRangeById(std::int32_t RangeId, TRangeTableRec& RTR);
  // The first range in id order rooted at the object.
  bool Ranges_GetRangeByRootObjId(std::int32_t RootObjId, TRangeTableRec& RTR);
  // The first range in id order that covers the number.
  bool Ranges_GetRangeByCustNum(std::int32_t CustNum, TRangeTableRec& RTR);
  // CardsPerBranch of that range, sign kept.
  bool Ranges_GetRangeBranchWidthByCustNum(std::int32_t CustNum, std::int32_t& BranchWidth);
  // Ids of the ranges whose parent is RangeId, in id order.
  bool Ranges_GetSubRangesByParentRangeId(std::int32_t RangeId, Tabc& SRL);
  // Appends the ranges that depend on the device and the nodes below it. For a device of
  // type 157 subtype 700 the list becomes first number, lowest zone, last number, highest
  // zone of its children's cards, and Mode 1. True when the list is not empty.
  bool Ranges_GetDependentRangeList(std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode);

  // "<Ranges_V2>" with one <range> per range, ids of the station nodes and the root's label.
  std::string Ranges_GetRangesDataAsXML2();
  // "<Ranges>" with the labels of the station nodes and the numbers as "%.06d-%.06d".
  std::string Ranges_GetXmlRangesList();
  // One 102-byte record per range, in id order, from the end of ms.
  void Ranges_PutRangesData2MS(std::vector<std::uint8_t>& ms);

  std::int32_t Ranges_Count();
  // The widest range's width; 0 for an empty table.
  std::int32_t Ranges_MaxWidth();
  // Raised by every add and every delete.
  std::uint32_t RangeVersion() const noexcept { return fRangeVersion.load(); }
  // Read without the lock, for the memory report.
  std::int32_t RangeCount() const noexcept { return fRangeCount; }
  std::int32_t RangeCapacity() const noexcept { return fRangeCapacity; }

  struct TStations {
    std::int32_t SbsId = -1;
    std::int32_t BsId = -1;
    std::int32_t OkId = -1;
  };
  // The SBS, BS and OK nodes of a range rooted at the object, as the "<Ranges_V2>" form
  // chooses them; -1 for a node that is missing.
  TStations Ranges_GetStationsByRoot(std::int32_t RootObjId);

 private:
  // The SBS, BS and OK nodes above the range's root; ForList is the list form, in which
  // a connection server as parent stands for all three.
  TStations StationsOf(const TRangeTableRec& R, bool ForList);
  std::int32_t FindIndex(std::int32_t RangeId) const;
  bool FindFirst(TRangeTableRec& RTR, const char* Where, bool (*Match)(const TRangeTableRec&, std::int32_t),
                 std::int32_t Key);
  void DependentRanges(std::int32_t DevId, Tabc& RangeList, std::int32_t& Mode, std::int32_t Level,
                       std::vector<std::int32_t>& Visited);
  void AppendWithSubRanges(std::int32_t RangeId, Tabc& RangeList);

  TkrnObjCh& fCache;
  TSyncMREW fRangesSynchro{"fRangesSynchro"};
  std::vector<TRangeTableRec> fRanges;
  std::int32_t fRangeCount = 0;
  std::int32_t fRangeCapacity = 0;
  std::atomic<std::uint32_t> fRangeVersion{0};
};

}  // namespace qardoa::krn
