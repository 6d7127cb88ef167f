#include "kernel/objcache/vekra_sections.h"

#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

int Order(std::int32_t A, std::int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

}  // namespace

int TVekraSections::TStorage::Compare(const TVekraSectionRec& A, const TVekraSectionRec& B) const {
  const int byId = Order(A.Id, B.Id);
  return byId != 0 ? byId : Order(A.IdSection, B.IdSection);
}

std::int32_t TVekraSections::TStorage::FirstOf(std::int32_t AId) const {
  if (AId <= 0) return -1;
  std::int32_t low = 0;
  std::int32_t high = Count() - 1;
  std::int32_t found = -1;
  while (low <= high) {
    const std::int32_t middle = low + (high - low) / 2;
    const std::int32_t id = fStorage[static_cast<std::size_t>(middle)].Id;
    if (id < AId) {
      low = middle + 1;
    } else {
      if (id == AId) found = middle;
      high = middle - 1;
    }
  }
  return found;
}

TVekraSections::TVekraSections() = default;

bool TVekraSections::Add(std::int32_t AId, std::int32_t AIdSection, std::int32_t AState, const TM7BA& AMask,
                         TDateTime AUpdatedAt) {
  TVekraSectionRec rec;
  rec.Id = AId;
  rec.IdSection = AIdSection;
  rec.Mask = AMask;
  rec.UpdateAt = AUpdatedAt;
  rec.State = AState;
  const SyncWriteGuard guard(fSync);
  return fStorage.Add(rec) >= 0;
}

void TVekraSections::Delete(std::int32_t AId, std::int32_t AMask) {
  const SyncWriteGuard guard(fSync);
  const std::int32_t first = fStorage.FirstOf(AId);
  if (first < 0) return;
  std::int32_t at = first;
  while (at < fStorage.Count()) {
    const TVekraSectionRec& rec = fStorage.GetItem(at);
    if (rec.Id != AId) break;
    const auto bit = static_cast<std::uint32_t>(rec.IdSection - 1) % 32u;
    const bool remove = AMask == 0 || rec.IdSection == 0 || (static_cast<std::uint32_t>(AMask) >> bit & 1u) != 0;
    if (!remove) break;
    fStorage.Delete(at);
  }
}

std::int32_t TVekraSections::Get(std::int32_t AId, TVekraSectionArr& AVekraSections) {
  AVekraSections.clear();
  const SyncReadGuard guard(fSync);
  for (std::int32_t at = fStorage.FirstOf(AId); at >= 0 && at < fStorage.Count(); ++at) {
    const TVekraSectionRec& rec = fStorage.GetItem(at);
    if (rec.Id != AId) break;
    AVekraSections.push_back(rec);
  }
  return static_cast<std::int32_t>(AVekraSections.size());
}

bool TVekraSections::GetFirst(std::int32_t AId, TVekraSectionRec& AVekraSection) {
  const SyncReadGuard guard(fSync);
  const std::int32_t at = fStorage.FirstOf(AId);
  if (at < 0) return false;
  AVekraSection = fStorage.GetItem(at);
  return true;
}

bool TVekraSections::Contains(std::int32_t AId) {
  const SyncReadGuard guard(fSync);
  return fStorage.FirstOf(AId) >= 0;
}

Tabc TkrnObjCh::section_GetZoneIds(const TVekraSectionRec& Section) {
  Tabc zones;
  for (std::size_t byte = 0; byte < Section.Mask.size(); ++byte) {
    const std::uint8_t bits = Section.Mask[byte];
    for (std::size_t bit = 0; bit < 8 && (bits >> bit) != 0; ++bit) {
      if ((bits >> bit & 1u) == 0) continue;
      const auto zoneNumber = static_cast<std::int32_t>(byte * 8 + bit + 1);
      const std::int32_t zone = GetZorviZoneByNum2(Section.Id, zoneNumber);
      if (zone > 0) zones.push_back(zone);
    }
  }
  return zones;
}

}  // namespace qardoa::krn
