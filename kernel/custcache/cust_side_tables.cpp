// The card cache's side tables: addresses, contracts, customer groups and members.
#include <atomic>
#include <cstring>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kAddressesGrowStep = 4096;
constexpr std::int32_t kDogsGrowStep = 4096;
constexpr std::int32_t kSCGGrowStep = 256;
constexpr std::int32_t kSCGMGrowStep = 2048;

std::int32_t SideCmp(std::int64_t A, std::int64_t B) noexcept { return A < B ? -1 : (A > B ? 1 : 0); }

std::int32_t SideCmpAddressKey(const TKrnAdressTableRec& A, const TKrnAdressTableRec& B,
                               bool WithId) noexcept {
  if (const std::int32_t c = SideCmp(A.ID_OWNER, B.ID_OWNER)) return c;
  if (const std::int32_t c = SideCmp(A.OWNER_TYPE, B.OWNER_TYPE)) return c;
  if (const std::int32_t c = SideCmp(A.ADDRESS_TYPE, B.ADDRESS_TYPE)) return c;
  return WithId ? SideCmp(A.ID_ADDRESS, B.ID_ADDRESS) : 0;
}

template <class T>
const T& SideRec(const void* P) noexcept {
  return *static_cast<const T*>(P);
}

std::int32_t SideCmpAddress(const void* E, const void* K) {
  return SideCmpAddressKey(SideRec<TKrnAdressTableRec>(E), SideRec<TKrnAdressTableRec>(K), true);
}

std::int32_t SideCmpAddressOwner(const void* E, const void* K) {
  return SideCmpAddressKey(SideRec<TKrnAdressTableRec>(E), SideRec<TKrnAdressTableRec>(K), false);
}

std::int32_t SideCmpDog(const void* E, const void* K) {
  return SideCmp(SideRec<TKrnDogRec>(E).ID_DOG, SideRec<TKrnDogRec>(K).ID_DOG);
}

std::int32_t SideCmpSCG(const void* E, const void* K) {
  return SideCmp(SideRec<TKrnSoftCustGroupTableRec>(E).ID_GROUP,
                 SideRec<TKrnSoftCustGroupTableRec>(K).ID_GROUP);
}

// A key group below 1 matches any group of the card.
std::int32_t SideCmpMember(const void* E, const void* K) {
  const auto& e = SideRec<TKrnSoftCustGroupMemberTableRec>(E);
  const auto& k = SideRec<TKrnSoftCustGroupMemberTableRec>(K);
  if (const std::int32_t c = SideCmp(e.ID_CUST, k.ID_CUST)) return c;
  return k.ID_GROUP < 1 ? 0 : SideCmp(e.ID_GROUP, k.ID_GROUP);
}

// The sorted add; AppendKeyCmp, when given, lets a key above the last record's append
// without a search.
template <class T>
bool SideSortedAdd(TKrnSortedTable<T>& Table, std::int32_t GrowStep, TSortedArrayCompare Cmp,
                   const T& Rec, TSortedArrayCompare AppendKeyCmp) {
  Table.GrowFor(GrowStep);
  if (AppendKeyCmp != nullptr &&
      (Table.Count == 0 || AppendKeyCmp(&Table.Items[static_cast<std::size_t>(Table.Count - 1)], &Rec) < 0)) {
    Table.Items[static_cast<std::size_t>(Table.Count)] = Rec;
    ++Table.Count;
    return true;
  }
  return SortedArrayInsert(sizeof(T), Table.Count, Table.Capacity(), Cmp, Table.Data(), &Rec) >= 0;
}

template <class T>
bool SideDeleteAt(TKrnSortedTable<T>& Table, std::int32_t Idx) {
  return ArrayDeleteAt(sizeof(T), Idx, Table.Count, Table.Data());
}

std::int32_t SideCmpMemberCust(const void* E, const void* K) {
  return SideCmp(SideRec<TKrnSoftCustGroupMemberTableRec>(E).ID_CUST,
                 SideRec<TKrnSoftCustGroupMemberTableRec>(K).ID_CUST);
}

// The label of a street or settlement object; empty without the object cache or the object.
std::string SideObjectLabel(std::int32_t ObjId) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return {};
  TKrnConfigTreeNodeRec2 node;
  return objects->Get_ObjectById2(ObjId, &node, "") ? node.GetLABEL_() : std::string();
}

}  // namespace

std::int32_t TkrnCustsCh::AddressesCount() {
  const std::lock_guard guard(fCs);
  return fAddresses.Count;
}

std::int32_t TkrnCustsCh::DogsCount() {
  const std::lock_guard guard(fCs);
  return fDogs.Count;
}

std::int32_t TkrnCustsCh::SCGCount() {
  const std::lock_guard guard(fCs);
  return fSCG.Count;
}

std::int32_t TkrnCustsCh::SCGMCount() {
  const std::lock_guard guard(fCs);
  return fSCGM.Count;
}

// --- Addresses.

bool TkrnCustsCh::AddAddress(const TKrnAdressTableRec& Address, std::string_view) {
  return Guarded("AddAddress", false, [&] {
    const std::lock_guard guard(fCs);
    const bool stored = SideSortedAdd(fAddresses, kAddressesGrowStep, SideCmpAddress, Address, nullptr);
    ++FAddressesVersion;
    return stored;
  });
}

std::int32_t TkrnCustsCh::FindFirstAddressIdx(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                              std::int32_t ADDRESS_TYPE, bool findById_address,
                                              std::int32_t ID_ADDRESS) {
  TKrnAdressTableRec key;
  key.ID_OWNER = ID_OWNER;
  key.OWNER_TYPE = OWNER_TYPE;
  key.ADDRESS_TYPE = ADDRESS_TYPE;
  std::int32_t pos = SortedArrayFind(sizeof(TKrnAdressTableRec), fAddresses.Count,
                                     SideCmpAddressOwner, fAddresses.Data(), &key);
  if (pos < 0) return -1;
  while (pos > 0 && SideCmpAddressOwner(&fAddresses.Items[static_cast<std::size_t>(pos - 1)], &key) == 0) --pos;
  if (!findById_address) return pos;
  for (; pos < fAddresses.Count; ++pos) {
    const TKrnAdressTableRec& rec = fAddresses.Items[static_cast<std::size_t>(pos)];
    if (SideCmpAddressOwner(&rec, &key) != 0) break;
    if (rec.ID_ADDRESS == ID_ADDRESS) return pos;
  }
  return -1;
}

PKrnAdressTableRec TkrnCustsCh::GetFirstAddress(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                                std::int32_t ADDRESS_TYPE, std::int32_t& idxRecInCash,
                                                bool findById_address, std::int32_t ID_ADDRESS) {
  idxRecInCash = -1;
  return Guarded("GetFirstAddress", PKrnAdressTableRec{nullptr}, [&]() -> PKrnAdressTableRec {
    const std::lock_guard guard(fCs);
    idxRecInCash = FindFirstAddressIdx(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, findById_address, ID_ADDRESS);
    return idxRecInCash < 0 ? nullptr : &fAddresses.Items[static_cast<std::size_t>(idxRecInCash)];
  });
}

bool TkrnCustsCh::GetFirstAddressCopy(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                      std::int32_t ADDRESS_TYPE, bool findById_address,
                                      std::int32_t ID_ADDRESS, TKrnAdressTableRec& Address) {
  return Guarded("GetFirstAddressCopy", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = FindFirstAddressIdx(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, findById_address, ID_ADDRESS);
    if (idx < 0) return false;
    Address = fAddresses.Items[static_cast<std::size_t>(idx)];
    return true;
  });
}

bool TkrnCustsCh::UpdAddress(TKrnAdressTableRec& Address, std::string_view) {
  return Guarded("UpdAddress", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = FindFirstAddressIdx(Address.ID_OWNER, Address.OWNER_TYPE,
                                                 Address.ADDRESS_TYPE, false, 0);
    if (idx < 0) return false;
    TKrnAdressTableRec& stored = fAddresses.Items[static_cast<std::size_t>(idx)];
    Address.ID_ADDRESS = stored.ID_ADDRESS;
    stored = Address;
    ++FAddressesVersion;
    return true;
  });
}

bool TkrnCustsCh::UpdAddressParams(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                   std::int32_t ADDRESS_TYPE, std::int32_t ID_ADDRESS) {
  return Guarded("UpdAddressParams", false, [&] {
    const std::lock_guard guard(fCs);
    bool moved = false;
    for (std::int32_t i = 0; i < fAddresses.Count; ++i) {
      if (fAddresses.Items[static_cast<std::size_t>(i)].ID_ADDRESS != ID_ADDRESS) continue;
      TKrnAdressTableRec copy = fAddresses.Items[static_cast<std::size_t>(i)];
      copy.ID_OWNER = ID_OWNER;
      copy.OWNER_TYPE = OWNER_TYPE;
      copy.ADDRESS_TYPE = ADDRESS_TYPE;
      SideDeleteAt(fAddresses, i);
      moved = SideSortedAdd(fAddresses, kAddressesGrowStep, SideCmpAddress, copy, nullptr);
      break;
    }
    ++FAddressesVersion;
    return moved;
  });
}

bool TkrnCustsCh::DelFirstAddressWhere(const std::function<bool(const TKrnAdressTableRec&)>& Match) {
  const std::lock_guard guard(fCs);
  bool deleted = false;
  for (std::int32_t i = 0; i < fAddresses.Count; ++i) {
    if (Match(fAddresses.Items[static_cast<std::size_t>(i)])) {
      deleted = SideDeleteAt(fAddresses, i);
      break;
    }
  }
  ++FAddressesVersion;
  return deleted;
}

bool TkrnCustsCh::DelAddress(std::int32_t ID_ADDRESS, std::string_view) {
  return Guarded("DelAddress", false, [&] {
    return DelFirstAddressWhere([&](const TKrnAdressTableRec& R) { return R.ID_ADDRESS == ID_ADDRESS; });
  });
}

bool TkrnCustsCh::DelAddress_ByIdOwner(std::int32_t ID_OWNER, std::string_view) {
  return Guarded("DelAddress_ByIdOwner", false, [&] {
    return DelFirstAddressWhere([&](const TKrnAdressTableRec& R) { return R.ID_OWNER == ID_OWNER; });
  });
}

bool TkrnCustsCh::DelAddress_ByIdOwnerOwnerType(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                                std::string_view) {
  return Guarded("DelAddress_ByIdOwnerOwnerType", false, [&] {
    return DelFirstAddressWhere([&](const TKrnAdressTableRec& R) {
      return R.ID_OWNER == ID_OWNER && R.OWNER_TYPE == OWNER_TYPE;
    });
  });
}

bool TkrnCustsCh::DelAddress_ByIdOwnerOwnerTypeAddressType(std::int32_t ID_OWNER,
                                                           std::int32_t OWNER_TYPE,
                                                           std::int32_t ADDRESS_TYPE,
                                                           std::string_view) {
  return Guarded("DelAddress_ByIdOwnerOwnerTypeAddressType", false, [&] {
    return DelFirstAddressWhere([&](const TKrnAdressTableRec& R) {
      return R.ID_OWNER == ID_OWNER && R.OWNER_TYPE == OWNER_TYPE && R.ADDRESS_TYPE == ADDRESS_TYPE;
    });
  });
}

PKrnAdressTableRec TkrnCustsCh::GetAddress(std::int32_t ID_ADDRESS, std::string_view) {
  return Guarded("GetAddress", PKrnAdressTableRec{nullptr}, [&]() -> PKrnAdressTableRec {
    const std::lock_guard guard(fCs);
    PKrnAdressTableRec found = nullptr;
    for (std::int32_t i = 0; i < fAddresses.Count; ++i) {
      if (fAddresses.Items[static_cast<std::size_t>(i)].ID_ADDRESS == ID_ADDRESS) {
        found = &fAddresses.Items[static_cast<std::size_t>(i)];
      }
    }
    return found;
  });
}

bool TkrnCustsCh::GetAddressCopy(std::int32_t ID_ADDRESS, TKrnAdressTableRec& Address) {
  return Guarded("GetAddressCopy", false, [&] {
    const std::lock_guard guard(fCs);
    const PKrnAdressTableRec found = GetAddress(ID_ADDRESS, {});
    if (found == nullptr) return false;
    Address = *found;
    return true;
  });
}

std::string TkrnCustsCh::AddressText(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::int32_t ADDRESS_TYPE, std::int32_t& IdSettlement,
                                     std::int32_t& IdStreet, std::string& Settlement,
                                     std::string& Street, std::string& House, std::string& Flat,
                                     std::int64_t& GarId, std::string& FiasId) {
  IdSettlement = -1;
  IdStreet = -1;
  Settlement.clear();
  Street.clear();
  House.clear();
  Flat.clear();
  GarId = 0;
  FiasId.clear();
  return Guarded("Get_Address", std::string(), [&] {
    const std::lock_guard guard(fCs);
    if (fAddresses.Count == 0 || ID_OWNER <= 0) return std::string();
    const std::int32_t idx = FindFirstAddressIdx(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, false, 0);
    if (idx < 0) return std::string();
    const TKrnAdressTableRec& rec = fAddresses.Items[static_cast<std::size_t>(idx)];
    if (kc.load() != nullptr) {
      IdSettlement = rec.ID_SETTL;
      Settlement = SideObjectLabel(rec.ID_SETTL);
      IdStreet = rec.ID_STREET;
      Street = SideObjectLabel(rec.ID_STREET);
      House = rec.GetHOUSE_NUM();
      Flat = rec.GetFLAT_NUM();
      GarId = rec.GAR_ID;
      FiasId = rec.GetFIAS_ID();
    }
    return MakeAddressText(Settlement, Street, House, rec.GetBUILDING(), rec.GetKORPUS(),
                           rec.GetBLOK_SECTION(), Flat);
  });
}

std::string TkrnCustsCh::Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::int32_t ADDRESS_TYPE) {
  std::int32_t idSettlement = -1;
  std::int32_t idStreet = -1;
  std::string settlement, street, house, flat, fiasId;
  std::int64_t garId = 0;
  return AddressText(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, idSettlement, idStreet, settlement, street,
                     house, flat, garId, fiasId);
}

std::string TkrnCustsCh::Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::int32_t ADDRESS_TYPE, std::int32_t& IdSettlement,
                                     std::int32_t& IdStreet, std::string& Settlement,
                                     std::string& Street, std::string& House, std::string& Flat) {
  std::string fiasId;
  std::int64_t garId = 0;
  return AddressText(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, IdSettlement, IdStreet, Settlement, Street,
                     House, Flat, garId, fiasId);
}

std::string TkrnCustsCh::Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::int32_t ADDRESS_TYPE, std::int32_t& IdSettlement,
                                     std::int32_t& IdStreet, std::string& Settlement,
                                     std::string& Street, std::string& House, std::string& Flat,
                                     std::int64_t& GarId, std::string& FiasId) {
  return AddressText(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, IdSettlement, IdStreet, Settlement, Street,
                     House, Flat, GarId, FiasId);
}

bool TkrnCustsCh::Get_AddressParts(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                   std::int32_t ADDRESS_TYPE, std::string& Street,
                                   std::string& House, std::string& Flat, std::string& Bs,
                                   std::string& KORPUS, std::string& BUILDING,
                                   std::string& Settlement) {
  for (std::string* out : {&Street, &House, &Flat, &Bs, &KORPUS, &BUILDING, &Settlement}) out->clear();
  return Guarded("Get_AddressParts", false, [&] {
    const std::lock_guard guard(fCs);
    if (fAddresses.Count == 0 || ID_OWNER <= 0) return false;
    const std::int32_t idx = FindFirstAddressIdx(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, false, 0);
    if (idx < 0) return false;
    const TKrnAdressTableRec& rec = fAddresses.Items[static_cast<std::size_t>(idx)];
    const auto setIfAny = [](std::string& Out, std::string Value) {
      if (!Value.empty()) Out = std::move(Value);
    };
    setIfAny(Street, SideObjectLabel(rec.ID_STREET));
    setIfAny(Settlement, SideObjectLabel(rec.ID_SETTL));
    setIfAny(House, rec.GetHOUSE_NUM());
    setIfAny(BUILDING, rec.GetBUILDING());
    setIfAny(KORPUS, rec.GetKORPUS());
    setIfAny(Bs, rec.GetBLOK_SECTION());
    setIfAny(Flat, rec.GetFLAT_NUM());
    return true;
  });
}

std::int32_t TkrnCustsCh::Get_Address_Settlement(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                                 std::int32_t ADDRESS_TYPE) {
  return Guarded("Get_Address_Settlement", -1, [&] {
    const std::lock_guard guard(fCs);
    if (fAddresses.Count == 0 || ID_OWNER <= 0) return -1;
    const std::int32_t idx = FindFirstAddressIdx(ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, false, 0);
    return idx < 0 ? -1 : fAddresses.Items[static_cast<std::size_t>(idx)].ID_SETTL;
  });
}

// --- Contracts.

std::int32_t TkrnCustsCh::FindDogIdx(std::int32_t ID_DOG) {
  TKrnDogRec key;
  key.ID_DOG = ID_DOG;
  return SortedArrayFind(sizeof(TKrnDogRec), fDogs.Count, SideCmpDog, fDogs.Data(), &key);
}

bool TkrnCustsCh::AddDog(const TKrnDogRec& Dog, std::string_view) {
  return Guarded("AddDog", false, [&] {
    const std::lock_guard guard(fCs);
    const bool stored = SideSortedAdd(fDogs, kDogsGrowStep, SideCmpDog, Dog, SideCmpDog);
    ++FDogsVersion;
    return stored;
  });
}

namespace {

// Dates that are not numbers never compare equal.
bool SideDatesDiffer(TDateTime A, TDateTime B) noexcept { return !(A == B); }

bool SideDogDiffers(const TKrnDogRec& A, const TKrnDogRec& B) {
  return A.GetSTRDOGNUM() != B.GetSTRDOGNUM() || SideDatesDiffer(A.CUSTSTARTDATE, B.CUSTSTARTDATE) ||
         SideDatesDiffer(A.CUSTRESTARTDATE, B.CUSTRESTARTDATE) ||
         SideDatesDiffer(A.CUSTEXPIRATIONDATE, B.CUSTEXPIRATIONDATE) ||
         A.CONTRACTISACTIVE != B.CONTRACTISACTIVE || A.CONTRACTISPAUSED != B.CONTRACTISPAUSED ||
         SideDatesDiffer(A.PAUSESTARTDATE, B.PAUSESTARTDATE) ||
         SideDatesDiffer(A.PAUSEFINISHDATE, B.PAUSEFINISHDATE) ||
         A.GetCUSTLITDOGNUM() != B.GetCUSTLITDOGNUM();
}

}  // namespace

PKrnDogRec TkrnCustsCh::UpdDog(const TKrnDogRec& Dog, std::string_view, bool forced) {
  return Guarded("UpdDog", PKrnDogRec{nullptr}, [&]() -> PKrnDogRec {
    const std::lock_guard guard(fCs);
    ++FDogsVersion;
    const std::int32_t idx = FindDogIdx(Dog.ID_DOG);
    if (idx < 0) return nullptr;
    TKrnDogRec& stored = fDogs.Items[static_cast<std::size_t>(idx)];
    if (!forced && !SideDogDiffers(stored, Dog)) return nullptr;
    stored = Dog;
    return &stored;
  });
}

bool TkrnCustsCh::UpdDogCopy(const TKrnDogRec& Dog, bool forced, TKrnDogRec& Stored) {
  return Guarded("UpdDogCopy", false, [&] {
    const std::lock_guard guard(fCs);
    const PKrnDogRec updated = UpdDog(Dog, {}, forced);
    if (updated == nullptr) return false;
    Stored = *updated;
    return true;
  });
}

bool TkrnCustsCh::DelDog(std::int32_t ID_DOG, std::string_view) {
  return Guarded("DelDog", false, [&] {
    const std::lock_guard guard(fCs);
    ++FDogsVersion;
    const std::int32_t idx = FindDogIdx(ID_DOG);
    return idx >= 0 && SideDeleteAt(fDogs, idx);
  });
}

bool TkrnCustsCh::Get_Dog(std::int32_t ID_DOG, TKrnDogRec& DogRec) {
  std::memset(static_cast<void*>(&DogRec), 0, sizeof DogRec);
  return Guarded("Get_Dog", false, [&] {
    const std::lock_guard guard(fCs);
    if (fDogs.Count == 0 || ID_DOG < 1) return false;
    const std::int32_t idx = FindDogIdx(ID_DOG);
    if (idx < 0) return false;
    DogRec = fDogs.Items[static_cast<std::size_t>(idx)];
    return true;
  });
}

std::int32_t TkrnCustsCh::Get_DogIdxByIdDog(std::int32_t ID_DOG) {
  return Guarded("Get_DogIdxByIdDog", -1, [&] {
    const std::lock_guard guard(fCs);
    return FindDogIdx(ID_DOG);
  });
}

// --- Customer groups and members.

bool TkrnCustsCh::Add_SCG(std::int32_t ID_GROUP, std::int32_t ID_BASECUST,
                          std::string_view GroupLabel, std::string_view) {
  return Guarded("Add_SCG", false, [&] {
    TKrnSoftCustGroupTableRec rec;
    rec.ID_GROUP = ID_GROUP;
    rec.ID_BASECUST = ID_BASECUST;
    rec.SetLABEL_(GroupLabel);  // the setter keeps the first 100 bytes
    const std::lock_guard guard(fCs);
    const bool stored = SideSortedAdd(fSCG, kSCGGrowStep, SideCmpSCG, rec, SideCmpSCG);
    ++FSCG_Version;
    return stored;
  });
}

std::int32_t TkrnCustsCh::Get_SCG_IdxByGroupId(std::int32_t ID_GROUP) {
  if (ID_GROUP <= 0) return -1;
  return Guarded("Get_SCG_IdxByGroupId", -1, [&] {
    const std::lock_guard guard(fCs);
    TKrnSoftCustGroupTableRec key;
    key.ID_GROUP = ID_GROUP;
    return SortedArrayFind(sizeof key, fSCG.Count, SideCmpSCG, fSCG.Data(), &key);
  });
}

bool TkrnCustsCh::Del_SCG(std::int32_t ID_GROUP, bool DoDropMembers, std::string_view ThreadName) {
  if (ID_GROUP <= 0) return false;
  return Guarded("Del_SCG", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = Get_SCG_IdxByGroupId(ID_GROUP);
    const bool deleted = idx >= 0 && SideDeleteAt(fSCG, idx);
    if (deleted && DoDropMembers) Del_SCG_AllMembers(ID_GROUP, ThreadName);
    ++FSCG_Version;
    return deleted;
  });
}

bool TkrnCustsCh::Upd_SCG(const TKrnSoftCustGroupTableRec& SCG, std::string_view) {
  if (SCG.ID_GROUP <= 0) return false;
  return Guarded("Upd_SCG", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = Get_SCG_IdxByGroupId(SCG.ID_GROUP);
    if (idx < 0) return false;
    fSCG.Items[static_cast<std::size_t>(idx)] = SCG;
    ++FSCG_Version;
    return true;
  });
}

bool TkrnCustsCh::Get_SCG_ById(std::int32_t SCG_Id, TKrnSoftCustGroupTableRec& SCG,
                               std::string_view) {
  if (SCG_Id < 1) return false;
  return Guarded("Get_SCG_ById", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = Get_SCG_IdxByGroupId(SCG_Id);
    if (idx < 0) return false;
    SCG = fSCG.Items[static_cast<std::size_t>(idx)];
    return true;
  });
}

bool TkrnCustsCh::Get_SCG_ByIdx(std::int32_t Idx, TKrnSoftCustGroupTableRec& SCG, std::string_view) {
  return Guarded("Get_SCG_ByIdx", false, [&] {
    const std::lock_guard guard(fCs);
    if (Idx < 0 || Idx >= fSCG.Count) return false;
    SCG = fSCG.Items[static_cast<std::size_t>(Idx)];
    return true;
  });
}

bool TkrnCustsCh::Get_SCG_ByBaseCustId(std::int32_t BaseCustId, TKrnSoftCustGroupTableRec& SCG,
                                       std::string_view) {
  if (BaseCustId < 1) return false;
  return Guarded("Get_SCG_ByBaseCustId", false, [&] {
    const std::lock_guard guard(fCs);
    for (std::int32_t i = 0; i < fSCG.Count; ++i) {
      if (fSCG.Items[static_cast<std::size_t>(i)].ID_BASECUST == BaseCustId) {
        SCG = fSCG.Items[static_cast<std::size_t>(i)];
        return true;
      }
    }
    return false;
  });
}

std::int32_t TkrnCustsCh::FindMemberIdx(std::int32_t ID_CUST, std::int32_t ID_GROUP) {
  const TKrnSoftCustGroupMemberTableRec key{ID_CUST, ID_GROUP};
  return SortedArrayFind(sizeof key, fSCGM.Count, SideCmpMember, fSCGM.Data(), &key);
}

bool TkrnCustsCh::Add_SCG_Member(std::int32_t ID_GROUP, std::int32_t ID_CUST, std::string_view) {
  if (ID_GROUP <= 0) return false;
  return Guarded("Add_SCG_Member", false, [&] {
    const std::lock_guard guard(fCs);
    const TKrnSoftCustGroupMemberTableRec rec{ID_CUST, ID_GROUP};
    const bool stored = SideSortedAdd(fSCGM, kSCGMGrowStep, SideCmpMember, rec, SideCmpMemberCust);
    ++FSCG_Version;
    return stored;
  });
}

bool TkrnCustsCh::Del_SCG_Member(std::int32_t ID_GROUP, std::int32_t ID_CUST, std::string_view) {
  return Guarded("Del_SCG_Member", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = FindMemberIdx(ID_CUST, ID_GROUP);
    if (!SideDeleteAt(fSCGM, idx)) return false;
    ++FSCG_Version;
    return true;
  });
}

void TkrnCustsCh::Del_SCG_AllMembers(std::int32_t ID_GROUP, std::string_view ThreadName) {
  Guarded("Del_SCG_AllMembers", false, [&] {
    const std::lock_guard guard(fCs);
    Tabc members;
    Get_SCGM_AllMembers(ID_GROUP, members, ThreadName);
    for (const std::int32_t cust : members) Del_SCG_Member(ID_GROUP, cust, ThreadName);
    ++FSCG_Version;
    return true;
  });
}

bool TkrnCustsCh::Get_SCGM_ById(std::int32_t SCGM_Id, TKrnSoftCustGroupMemberTableRec& SCGM,
                                std::string_view) {
  if (SCGM_Id < 1) return false;
  return Guarded("Get_SCGM_ById", false, [&] {
    const std::lock_guard guard(fCs);
    const std::int32_t idx = FindMemberIdx(SCGM_Id, 0);
    if (idx < 0) return false;
    SCGM = fSCGM.Items[static_cast<std::size_t>(idx)];
    return true;
  });
}

bool TkrnCustsCh::Get_SCGM_ByIdx(std::int32_t Idx, TKrnSoftCustGroupMemberTableRec& SCGM,
                                 std::string_view) {
  return Guarded("Get_SCGM_ByIdx", false, [&] {
    const std::lock_guard guard(fCs);
    if (Idx < 0 || Idx >= fSCGM.Count) return false;
    SCGM = fSCGM.Items[static_cast<std::size_t>(Idx)];
    return true;
  });
}

bool TkrnCustsCh::Get_SCGM_AllMembers(std::int32_t ID_GROUP, Tabc& Id_custs, std::string_view) {
  Id_custs.clear();
  return Guarded("Get_SCGM_AllMembers", false, [&] {
    const std::lock_guard guard(fCs);
    for (std::int32_t i = 0; i < fSCGM.Count; ++i) {
      const TKrnSoftCustGroupMemberTableRec& rec = fSCGM.Items[static_cast<std::size_t>(i)];
      if (rec.ID_GROUP == ID_GROUP) Id_custs.push_back(rec.ID_CUST);
    }
    return !Id_custs.empty();
  });
}

}  // namespace qardoa::krn
