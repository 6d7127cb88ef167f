// The table of card-number ranges: each range of card numbers hangs under a root object
// (a panel or a folder of the tree), ranges nest through ParentRangeId.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {


// pending: object configuration cache (range table load)
class TObjRanges {
 public:
  void Ranges_Replace(std::vector<TRangeTableRec> Ranges);
  void Ranges_ClearAllRanges();
  // Adds one range, its label kept by the table; false for an id of 0 or less or an id
  // already there.
  bool Ranges_AddRange(std::int32_t fID, std::int32_t RootObjId, std::int32_t ParentRangeId,
                       std::int32_t PrimaryRootId, std::int32_t StartNumber, std::int32_t width,
                       std::int16_t CardsPerBranch, const std::string& RangeLabel);
  std::int32_t Ranges_Count() const;
  // The range holding CustNum (StartNumber <= CustNum < StartNumber + width); the
  // narrowest when ranges nest.
  bool Ranges_GetRangeByCustNum(std::int32_t CustNum, TRangeTableRec& RTR) const;
  bool Ranges_GetRangeByRootObjId(std::int32_t RootObjId, TRangeTableRec& RTR) const;
  bool Ranges_GetRangeById(std::int32_t Id, TRangeTableRec& RTR) const;
  // The widest range's width; 0 for an empty table.
  std::int32_t Ranges_MaxWidth() const;

 private:
  mutable std::shared_mutex fLock;
  std::vector<TRangeTableRec> fRanges;
  std::vector<std::unique_ptr<std::string>> fLabels;
};

}  // namespace qardoa::krn
