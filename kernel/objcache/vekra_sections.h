// The sections (partitions) of Vekra panels that the object cache keeps per object: their
// state, the 128-bit mask the device reported and the time of the last update. Sorted by
// object id, then section number, under a lock of their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sorted_list.h"
#include "framework/base/sync.h"

namespace qardoa::krn {

// A section mask: bit n is bit n mod 8 of byte n div 8.
using TM7BA = std::array<std::uint8_t, 16>;

struct TVekraSectionRec {
  std::int32_t Id = 0;
  // 0: a section no mask covers.
  std::int32_t IdSection = 0;
  TM7BA Mask{};
  TDateTime UpdateAt = 0;
  std::int32_t State = 0;
};

using TVekraSectionArr = std::vector<TVekraSectionRec>;

class TVekraSections {
 public:
  TVekraSections();
  virtual ~TVekraSections() = default;
  TVekraSections(const TVekraSections&) = delete;
  TVekraSections& operator=(const TVekraSections&) = delete;

  // False when the pair (AId, AIdSection) is stored already.
  virtual bool Add(std::int32_t AId, std::int32_t AIdSection, std::int32_t AState, const TM7BA& AMask,
                   TDateTime AUpdatedAt);
  // Removes the object's sections in section order: all with AMask 0; otherwise section
  // 0 and each section whose bit (IdSection - 1, modulo 32) is set, up to the first whose
  // bit is clear, which ends the removal.
  virtual void Delete(std::int32_t AId, std::int32_t AMask);
  // The object's sections in section order, and their number.
  virtual std::int32_t Get(std::int32_t AId, TVekraSectionArr& AVekraSections);
  virtual bool GetFirst(std::int32_t AId, TVekraSectionRec& AVekraSection);
  // Whether the object has sections.
  virtual bool Contains(std::int32_t AId);

 private:
  class TStorage : public ASortedList<TVekraSectionRec> {
   public:
    TStorage() : ASortedList(false) {}
    int Compare(const TVekraSectionRec& A, const TVekraSectionRec& B) const override;
    // The index of the object's first record, or -1.
    std::int32_t FirstOf(std::int32_t AId) const;
  };

  TStorage fStorage;
  TSyncMREW fSync{"TVekraSections"};
};

}  // namespace qardoa::krn
