#include "kernel/types/tree_records.h"

#include <algorithm>
#include <cstring>

namespace qardoa::krn {

std::span<const std::uint8_t> TGPSCASDATA::XmlBytes() const noexcept {
  const std::size_t used = std::min<std::size_t>(xmlLen, kGpsCasXmlMax);
  return std::span<const std::uint8_t>(XML, used);
}

TRangeRecord MakeRangeRecord(std::int32_t Id, std::int32_t ParRange, std::int32_t RangeBase) {
  TRangeRecord record;
  std::memset(&record, 0, sizeof record);
  record.id = Id;
  record.parrange = ParRange;
  record.RangeBase = RangeBase;
  record.OK_id = -1;
  record.BS_id = -1;
  record.SBS_id = -1;
  return record;
}

}  // namespace qardoa::krn
