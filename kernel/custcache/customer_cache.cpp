#include "kernel/custcache/customer_cache.h"

#include "kernel/globals/date_number_formats.h"

namespace qardoa::krn {

std::atomic<TkrnCustsCh*> kcusts{nullptr};

namespace {

constexpr std::int32_t kSCGFirstCapacity = 512;
constexpr std::int32_t kSCGMFirstCapacity = 4096;

// The instance kcusts points at, owned here.
std::unique_ptr<TkrnCustsCh>& OwnedCustsCache() {
  static std::unique_ptr<TkrnCustsCh> owned;
  return owned;
}

}  // namespace

TkrnCustsCh::TkrnCustsCh(std::int32_t InitialCapacity, std::int32_t MaxPages) : fStore(MaxPages) {
  const auto first = static_cast<std::size_t>(InitialCapacity > 0 ? InitialCapacity : 1);
  fAddresses.Items.resize(first);
  fDogs.Items.resize(first);
  fSCG.Items.resize(kSCGFirstCapacity);
  fSCGM.Items.resize(kSCGMFirstCapacity);
}

TkrnCustsCh::~TkrnCustsCh() = default;

bool TkrnCustsCh::AddCust(const TKrnCustRec& cust, std::string_view) {
  const bool stored = fStore.AddCustIdx(cust);
  ++FVersion;
  return stored;
}

PKrnCustRec TkrnCustsCh::Get_CustById(std::int32_t ID_CUST) {
  if (ID_CUST < 1) return nullptr;
  return Guarded("Get_CustById", PKrnCustRec{nullptr}, [&]() -> PKrnCustRec {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    return pos < 0 ? nullptr : fStore.ById(pos);
  });
}

PKrnCustRec TkrnCustsCh::Get_CustByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum) {
  return Guarded("Get_CustByNum", PKrnCustRec{nullptr}, [&]() -> PKrnCustRec {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindByNumAndZone(CustNum, Cust_ZoneNum);
    return pos < 0 ? nullptr : fStore.ByNum(pos);
  });
}

std::int32_t TkrnCustsCh::Get_CustIdByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum) {
  return Guarded("Get_CustIdByNum", -1, [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindByNumAndZone(CustNum, Cust_ZoneNum);
    return pos < 0 ? -1 : fStore.NumEntry(pos).ID_CUST;
  });
}

std::int32_t TkrnCustsCh::Get_CustIdsByNum(std::int32_t CustNum, Tabc& Cust_Ids,
                                           bool AddOnlyLinkedCusts, bool ClearCustIds,
                                           const TFuncCheckIds& func) {
  if (ClearCustIds) Cust_Ids.clear();
  std::int32_t result = -1;
  const TCustReadGuard guard(fStore);
  for (std::int32_t pos = fStore.FindFirstByNum(CustNum); pos >= 0 && pos < fStore.Count(); ++pos) {
    const PKrnCustRec card = fStore.ByNum(pos);
    if (fStore.NumEntry(pos).CustNum != CustNum) break;
    std::int32_t rangeId = 0;
    {
      const std::lock_guard cardGuard(fStore.CardMutex(card));
      rangeId = card->RangeId;
    }
    if (AddOnlyLinkedCusts && rangeId <= 0) break;
    const std::int32_t id = fStore.NumEntry(pos).ID_CUST;
    if (!func || func(-1, id)) {
      Cust_Ids.push_back(id);
      result = static_cast<std::int32_t>(Cust_Ids.size());
    }
  }
  return result;
}

std::int32_t TkrnCustsCh::Get_CustNumById(std::int32_t ID_CUST, std::int32_t& Cust_ZoneNum) {
  if (ID_CUST < 1) return -1;
  return Guarded("Get_CustNumById", -1, [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    if (pos < 0) return -1;
    const PKrnCustRec card = fStore.ById(pos);
    Cust_ZoneNum = card->CustZoneNum;
    return card->CustNum;
  });
}

std::string TkrnCustsCh::Get_CustNumStrById(std::int32_t ID_CUST) {
  if (ID_CUST < 1) return {};
  return Guarded("Get_CustNumStrById", std::string(), [&] {
    std::int32_t zone = -1;
    const std::int32_t num = Get_CustNumById(ID_CUST, zone);
    if (num == -1) return std::string();
    return Cust_GetNumStr(num, zone, 0, '.', 0);
  });
}

std::int32_t TkrnCustsCh::Get_CustMaxId() {
  return Guarded("Get_CustMaxId", -1, [&] {
    const TCustReadGuard guard(fStore);
    return fStore.Count() > 0 ? fStore.ById(fStore.Count() - 1)->ID_CUST : -1;
  });
}

std::int32_t TkrnCustsCh::Get_CustsCount() {
  return Guarded("Get_CustsCount", 0, [&] {
    const TCustReadGuard guard(fStore);
    return fStore.Count();
  });
}

std::int32_t TkrnCustsCh::Get_CustsDataSize() { return Get_CustsCount() * kKrnCustRecSize; }

void TkrnCustsCh::UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum,
                                   std::int32_t OldCustZoneNum, std::string_view) {
  Guarded("UpdateCustNumIdx", false, [&] {
    fStore.UpdateCustNumIdx(ID_CUST, OldCustNum, OldCustZoneNum);
    return true;
  });
}

void InitKrnCustsCache(std::int32_t InitialCapacity, std::int32_t MaxPages) {
  try {
    auto& owned = OwnedCustsCache();
    if (owned) return;
    owned = std::make_unique<TkrnCustsCh>(InitialCapacity, MaxPages);
    kcusts.store(owned.get());
  } catch (const std::exception& e) {
    KrnLogError("TkrnCustsCh.InitKrnCustsCache", e.what());
  }
}

void DoneKrnCustsCache() {
  try {
    kcusts.store(nullptr);
    OwnedCustsCache().reset();
  } catch (const std::exception& e) {
    KrnLogError("TkrnCustsCh.DoneKrnCustsCache", e.what());
  }
}

void UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum, std::int32_t OldCustZoneNum,
                      std::string_view ThreadName) {
  if (TkrnCustsCh* custs = kcusts.load()) {
    custs->UpdateCustNumIdx(ID_CUST, OldCustNum, OldCustZoneNum, ThreadName);
  }
}

}  // namespace qardoa::krn
