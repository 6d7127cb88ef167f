#include "kernel/objcache/service_list.h"

#include <exception>
#include <utility>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

std::int32_t TKrnServiceList::AddServiceIntoList(const TKrnServiceInfoRec& ServiceInfo) {
  const std::lock_guard lock(fServiceListCS);
  if (fKrnKvListCount >= kMaxServices) return -1;
  try {
    fKrnServiceList[fKrnKvListCount] = std::make_unique<TKrnServiceInfoRec>(ServiceInfo);
    return ++fKrnKvListCount;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.AddServiceIntoList", e.what());
    return -1;
  }
}

std::int32_t TKrnServiceList::DelServiceFromList(std::int32_t HwServerId, std::int32_t SeviceId) {
  const std::lock_guard lock(fServiceListCS);
  std::int32_t removed = 0;
  for (std::int32_t i = fKrnKvListCount - 1; i >= 0; --i) {
    const TKrnServiceInfoRec& s = *fKrnServiceList[i];
    if (s.HwServerId != HwServerId || s.KvServiceId != SeviceId) continue;
    for (std::int32_t j = i; j + 1 < fKrnKvListCount; ++j) fKrnServiceList[j] = std::move(fKrnServiceList[j + 1]);
    fKrnServiceList[--fKrnKvListCount].reset();
    ++removed;
  }
  return removed;
}

std::optional<TKrnServiceInfoRec> TKrnServiceList::Get_SeviceByServiceId(std::int32_t SeviceId) {
  const std::lock_guard lock(fServiceListCS);
  for (std::int32_t i = 0; i < fKrnKvListCount; ++i)
    if (fKrnServiceList[i]->KvServiceId == SeviceId) return *fKrnServiceList[i];
  return std::nullopt;
}

std::optional<TKrnServiceInfoRec> TKrnServiceList::Get_SeviceByDevId(std::int32_t DevId) {
  const std::lock_guard lock(fServiceListCS);
  for (std::int32_t i = 0; i < fKrnKvListCount; ++i)
    if (fKrnServiceList[i]->RefDevice == DevId) return *fKrnServiceList[i];
  return std::nullopt;
}

Tabc TKrnServiceList::Get_ListSeviceId() {
  Tabc ids;
  const std::lock_guard lock(fServiceListCS);
  try {
    for (std::int32_t i = 0; i < fKrnKvListCount; ++i) ids.push_back(fKrnServiceList[i]->KvServiceId);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ListSeviceId", e.what());
  }
  return ids;
}

Tabc TKrnServiceList::Get_ListSeviceIdByTypeAndBSSId(std::int32_t HwServerId, std::int32_t ServiceType) {
  Tabc ids;
  const std::lock_guard lock(fServiceListCS);
  try {
    for (std::int32_t i = fKrnKvListCount - 1; i >= 0; --i) {
      const TKrnServiceInfoRec& s = *fKrnServiceList[i];
      if (s.HwServerId == HwServerId && s.kvType == ServiceType) ids.push_back(s.KvServiceId);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ListSeviceIdByTypeAndBSSId", e.what());
  }
  return ids;
}

Tabc TKrnServiceList::Get_ListSeviceIdByBSSId(std::int32_t HwServerId) {
  Tabc ids;
  const std::lock_guard lock(fServiceListCS);
  try {
    for (std::int32_t i = fKrnKvListCount - 1; i >= 0; --i)
      if (fKrnServiceList[i]->HwServerId == HwServerId) ids.push_back(fKrnServiceList[i]->KvServiceId);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ListSeviceIdByBSSId", e.what());
  }
  return ids;
}

void TKrnServiceList::Clear() {
  const std::lock_guard lock(fServiceListCS);
  for (std::int32_t i = 0; i < fKrnKvListCount; ++i) fKrnServiceList[i].reset();
  fKrnKvListCount = 0;
}

}  // namespace qardoa::krn
