// The kernel's customer-card cache TkrnCustsCh: the card store with its indices
// (cust_store.h), the side tables of addresses, contracts, customer groups and members,
// and the per-card reads and writes. One instance per process, `kcusts`.
//
// Locks, taken in this order: the card-index lock "krnCustIdxAccessSynchronizer", then a
// card's own mutex (LockCard), and separately the side tables' re-entrant `fCs`; the
// operations here never hold the card locks and `fCs` together. The address texts ask the
// object cache for labels while holding `fCs`.
//
// A card pointer (Get_CustById, Get_CustByNum) stays valid until the cache goes. Its
// fields are read and written under LockCard; the operations below do so themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/custcache/cust_record.h"
#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/cust_store.h"
#include "kernel/custcache/sorted_table.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/command_records.h"
#include "kernel/types/customer_records.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// Asked for each card of a number with (-1, card id); true keeps the card.
using TFuncCheckIds = std::function<bool(std::int32_t, std::int32_t)>;
// Asked with a card id; true lets the card into a selection.
using TFuncCheckId = std::function<bool(std::int32_t)>;
// Called with a cached card (null for an id that is not cached) or contract.
using TCustCacheProc = std::function<void(PKrnCustRec)>;
using TContractCacheProc = std::function<void(PKrnDogRec)>;

// The first capacity of the address and contract tables when the settings give none.
inline constexpr std::int32_t kCustSideTablesFirstCapacity = 4096;

class TkrnCustsCh {
 public:
  // InitialCapacity sizes the address and contract tables; MaxPages is lowered by tests only.
  explicit TkrnCustsCh(std::int32_t InitialCapacity = kCustSideTablesFirstCapacity,
                       std::int32_t MaxPages = kCustMaxPages);
  virtual ~TkrnCustsCh();
  TkrnCustsCh(const TkrnCustsCh&) = delete;
  TkrnCustsCh& operator=(const TkrnCustsCh&) = delete;

  TCustStore& Store() noexcept { return fStore; }
  // Holds the fields of one card for the caller's reads and writes through its pointer.
  std::unique_lock<std::mutex> LockCard(const TKrnCustRec* Card) {
    return std::unique_lock<std::mutex>(fStore.CardMutex(Card));
  }

  // Change counters; each wraps around. FVersion and FSCG_Version tell other subsystems
  // whether their copies of cached cards are current.
  std::atomic<std::uint32_t> FVersion{0};
  std::atomic<std::uint32_t> FDogsVersion{0};
  std::atomic<std::uint32_t> FSCG_Version{0};
  std::atomic<std::uint32_t> FAddressesVersion{0};

  // --- Cards, store and indices.
  // A card whose id is cached is overwritten in place (and sorted again by its number).
  // Exceptions reach the caller.
  bool AddCust(const TKrnCustRec& cust, std::string_view ThreadName);
  // Ids below 1 give null without a search.
  PKrnCustRec Get_CustById(std::int32_t ID_CUST);
  PKrnCustRec Get_CustByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum);
  // The three number lookups the object cache makes may be recorded by its tests.
  virtual std::int32_t Get_CustIdByNum(std::int32_t CustNum, std::int32_t Cust_ZoneNum);
  // Appends the ids of the number's cards in (zone, id) order; with AddOnlyLinkedCusts the
  // walk ends at the first card without a range. The new length, -1 when none was added.
  // Exceptions reach the caller.
  std::int32_t Get_CustIdsByNum(std::int32_t CustNum, Tabc& Cust_Ids, bool AddOnlyLinkedCusts,
                                bool ClearCustIds, const TFuncCheckIds& func);
  // -1 and Cust_ZoneNum untouched when the card is not cached.
  virtual std::int32_t Get_CustNumById(std::int32_t ID_CUST, std::int32_t& Cust_ZoneNum);
  // "123.4", or "123" for a negative zone; empty when not cached.
  virtual std::string Get_CustNumStrById(std::int32_t ID_CUST);
  std::int32_t Get_CustMaxId();
  std::int32_t Get_CustsCount();
  std::int32_t Get_CustsDataSize();
  std::int32_t Get_CustRecSize() const noexcept { return kKrnCustRecSize; }
  // Sorts the card again after its number or zone was changed through its pointer.
  void UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum,
                        std::int32_t OldCustZoneNum, std::string_view ThreadName);

  // --- Addresses. `fCs` guards the four side tables; pointer results are for callers that
  // hold it (SideTablesLock), others use the copying forms.
  std::recursive_mutex& SideTablesLock() noexcept { return fCs; }
  bool AddAddress(const TKrnAdressTableRec& Address, std::string_view ThreadName);
  bool UpdAddress(TKrnAdressTableRec& Address, std::string_view ThreadName);
  bool UpdAddressParams(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE,
                        std::int32_t ID_ADDRESS);
  bool DelAddress(std::int32_t ID_ADDRESS, std::string_view ThreadName);
  bool DelAddress_ByIdOwner(std::int32_t ID_OWNER, std::string_view ThreadName);
  bool DelAddress_ByIdOwnerOwnerType(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::string_view ThreadName);
  bool DelAddress_ByIdOwnerOwnerTypeAddressType(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                                std::int32_t ADDRESS_TYPE,
                                                std::string_view ThreadName);
  PKrnAdressTableRec GetAddress(std::int32_t ID_ADDRESS, std::string_view ThreadName);
  bool GetAddressCopy(std::int32_t ID_ADDRESS, TKrnAdressTableRec& Address);
  PKrnAdressTableRec GetFirstAddress(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                     std::int32_t ADDRESS_TYPE, std::int32_t& idxRecInCash,
                                     bool findById_address, std::int32_t ID_ADDRESS);
  bool GetFirstAddressCopy(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                           std::int32_t ADDRESS_TYPE, bool findById_address,
                           std::int32_t ID_ADDRESS, TKrnAdressTableRec& Address);
  std::string Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE);
  std::string Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE,
                          std::int32_t& IdSettlement, std::int32_t& IdStreet,
                          std::string& Settlement, std::string& Street, std::string& House,
                          std::string& Flat);
  std::string Get_Address(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE,
                          std::int32_t& IdSettlement, std::int32_t& IdStreet,
                          std::string& Settlement, std::string& Street, std::string& House,
                          std::string& Flat, std::int64_t& GarId, std::string& FiasId);
  bool Get_AddressParts(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE,
                        std::string& Street, std::string& House, std::string& Flat,
                        std::string& Bs, std::string& KORPUS, std::string& BUILDING,
                        std::string& Settlement);
  std::int32_t Get_Address_Settlement(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                      std::int32_t ADDRESS_TYPE);

  // --- Contracts.
  bool AddDog(const TKrnDogRec& Dog, std::string_view ThreadName);
  PKrnDogRec UpdDog(const TKrnDogRec& Dog, std::string_view ThreadName, bool forced);
  // As UpdDog; Stored receives the stored contract when it was overwritten.
  bool UpdDogCopy(const TKrnDogRec& Dog, bool forced, TKrnDogRec& Stored);
  bool DelDog(std::int32_t ID_DOG, std::string_view ThreadName);
  bool Get_Dog(std::int32_t ID_DOG, TKrnDogRec& DogRec);
  std::int32_t Get_DogIdxByIdDog(std::int32_t ID_DOG);

  // --- Customer groups and members.
  bool Add_SCG(std::int32_t ID_GROUP, std::int32_t ID_BASECUST, std::string_view GroupLabel,
               std::string_view ThreadName);
  bool Del_SCG(std::int32_t ID_GROUP, bool DoDropMembers, std::string_view ThreadName);
  bool Upd_SCG(const TKrnSoftCustGroupTableRec& SCG, std::string_view ThreadName);
  bool Get_SCG_ById(std::int32_t SCG_Id, TKrnSoftCustGroupTableRec& SCG, std::string_view ThreadName);
  bool Get_SCG_ByIdx(std::int32_t Idx, TKrnSoftCustGroupTableRec& SCG, std::string_view ThreadName);
  bool Get_SCG_ByBaseCustId(std::int32_t BaseCustId, TKrnSoftCustGroupTableRec& SCG,
                            std::string_view ThreadName);
  std::int32_t Get_SCG_IdxByGroupId(std::int32_t ID_GROUP);
  bool Add_SCG_Member(std::int32_t ID_GROUP, std::int32_t ID_CUST, std::string_view ThreadName);
  bool Del_SCG_Member(std::int32_t ID_GROUP, std::int32_t ID_CUST, std::string_view ThreadName);
  void Del_SCG_AllMembers(std::int32_t ID_GROUP, std::string_view ThreadName);
  bool Get_SCGM_ById(std::int32_t SCGM_Id, TKrnSoftCustGroupMemberTableRec& SCGM,
                     std::string_view ThreadName);
  bool Get_SCGM_ByIdx(std::int32_t Idx, TKrnSoftCustGroupMemberTableRec& SCGM,
                      std::string_view ThreadName);
  bool Get_SCGM_AllMembers(std::int32_t ID_GROUP, Tabc& Id_custs, std::string_view ThreadName);

  std::int32_t AddressesCount();
  std::int32_t DogsCount();
  std::int32_t SCGCount();
  std::int32_t SCGMCount();

  // --- Per-card reads holding the card-index lock.
  bool Get_KrnCustRecById(std::int32_t ID_CUST, TKrnCustRec* buf);
  bool Get_CustRecById(std::int32_t ID_CUST, TCustRecord* buf);
  // Appends every card as a client card form to AllCusts, in id order; unlike the other
  // card feeds the coordinates stay the stored millionths of a degree.
  bool GetAllCusts(std::string& AllCusts);
  std::int32_t Get_XO_IdByCustId(std::int32_t ID_CUST);
  bool Get_CustTzsById(std::int32_t idCust, std::int32_t& TzRegime, std::int32_t& TzTrouble,
                       std::int32_t& TzDisarm);
  std::string Get_CustNameById(std::int32_t ID_CUST);
  bool UpdateLastEventId(std::int32_t ID_CUST, std::uint32_t LastEventId);
  void SetLastCustEventId(std::uint32_t NewValue);

  // --- Per-card reads through the card pointer.
  bool GetLongArmingFlag(std::int32_t ID_CUST);
  std::int32_t Get_ObjIdByCustId(std::int32_t ID_CUST);
  std::int32_t Get_IdZoneByCustId(std::int32_t ID_CUST);
  std::int32_t Get_CustObjCatId(std::int32_t ID_CUST);
  std::int32_t Get_ObjIdCustNumZoneIdByCustId(std::int32_t ID_CUST, std::int32_t& CustNum,
                                               std::int32_t& Id_Zone, std::int32_t& Cust_ZoneNum);
  std::string Get_Password(std::int32_t ID_CUST);
  std::string Get_CurAndPrevPasswords(std::int32_t ID_CUST, std::string& PrevPass);
  std::int32_t Get_XO_Id(std::int32_t ID_CUST);
  std::int32_t Get_CustParamBitmap(std::int32_t ID_CUST);
  std::int32_t Get_CustParamBitmapAndPass(std::int32_t ID_CUST, std::string& pass);
  bool Get_CustStates(std::int32_t ID_CUST, std::int32_t& CustState, std::int32_t& CustExtState,
                      TDateTime& StateDt);
  bool Get_CustStatesWithTZ(std::int32_t ID_CUST, std::int32_t& CustState,
                            std::int32_t& CustExtState, std::int32_t& RegTZ_Id, TDateTime& StateDt);
  bool Get_CustStatesEx(std::int32_t ID_CUST, std::int32_t& CustState, std::int32_t& CustExtState,
                        std::int32_t& PrevCustState, std::int32_t& PrevCustStateEx,
                        TDateTime& StateDt);
  bool Get_CustStatesEx2(std::int32_t ID_CUST, TCustStateUpdateRec1& CustStatusInfo);
  bool Get_PauseParams(std::int32_t ID_CUST, std::int32_t& ID_DOG, bool& CustIsPaused,
                       TDateTime& CustPauseStartDate, TDateTime& CustPauseFinishDate,
                       bool& CONTRACTISPAUSED, TDateTime& ContractPauseStartDate,
                       TDateTime& ContractPauseFinishDate, bool& SupportIsPaused,
                       TDateTime& SupportPauseStartDate, TDateTime& SupportPauseFinishDate);
  bool Get_EHR_For011PPK(std::int32_t ID_CUST, TKrnEventHandlerRec& EHR);
  bool GetCustData(TKrnMsgHandlerRec& MHR);
  // The card's long texts (shared, never changed in place) and their replacement.
  bool Get_CustLongTexts(std::int32_t ID_CUST, TCustText& ObjHardware, TCustText& Otkaz,
                         TCustText& CustObjRoute, TCustText& CustDescription);
  bool Set_CustLongTexts(std::int32_t ID_CUST, TCustText ObjHardware, TCustText Otkaz,
                         TCustText CustObjRoute, TCustText CustDescription);

  // --- Per-card writes through the card pointer.
  bool Set_CustStates(std::int32_t ID_CUST, std::int32_t NewState, std::int32_t NewExtState,
                      bool DoSavePrevState);
  bool Set_CustStatesWithXO(std::int32_t ID_CUST, std::int32_t NewState, std::int32_t NewExtState,
                            std::int32_t Id_XO, bool DoSavePrevState);
  bool Set_CustStatesWithXO_ArmReqFlag(std::int32_t ID_CUST, std::int32_t NewState,
                                       std::int32_t NewExtState, std::int32_t Id_XO,
                                       std::int32_t& BitmappedValue, bool DoSavePrevState);
  bool Set_CustStatesWithArmReqFlag(std::int32_t ID_CUST, std::int32_t NewState,
                                    std::int32_t NewExtState, std::int32_t& BitmappedValue,
                                    bool DoSavePrevState);
  bool Set_LinkCamToCust(std::int32_t ID_CUST, std::int32_t NewState);
  static std::int32_t Update_LinkCamToCust(std::int32_t OldState, bool NewState) noexcept;
  bool Set_Password(std::int32_t ID_CUST, std::string_view Password, std::int32_t Id_XO,
                    std::int32_t SavePrevMode);
  bool Set_PasswordsAndXO(std::int32_t ID_CUST, std::string_view pass, std::string_view PrevPass,
                          std::int32_t Id_XO);
  bool Set_CustInfo(std::int32_t ID_CUST, std::string_view CustInfo);
  bool Set_LastOperActionId(std::int32_t ID_CUST, std::int32_t EI);
  bool Set_AlwaysGuarded(std::int32_t ID_CUST, std::int32_t AlwGuarded);
  bool SetUpdateFlagCust(std::int32_t ID_CUST, std::uint16_t addFlag, bool setFlag,
                         std::uint16_t& newFlagCust, std::uint16_t eraseMask);
  bool SetCustAlarmAction(std::int32_t ID_CUST, std::int32_t EventCode, std::int32_t Mode);

  // --- Selections and dumps over all cards (card_selections.cpp). Each walks the cards in
  // id order under the card read lock unless it says otherwise; a missing output gives
  // false, 0 or nothing.
  // Client card forms (degrees) at successive 386-byte offsets of the kernel's big buffer,
  // grown when too small (the caller holds its write lock); pbuf follows the buffer.
  bool GetAllCusts2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize);
  bool GetAllCustIds(Tabc& AllCustIds);
  // Every card's fixed-size form from position 0; false for an empty cache.
  bool SaveAllCusts2MS(TKrnMemoryStream* ms);
  // proc gets every card for an idCust below 1, else the card (when cached); under the lock.
  void ProcessCusts(std::string_view thrname, const TCustCacheProc& proc, std::int32_t idCust);
  // proc gets each listed card in list order, null for one not cached.
  void ProcessCusts(std::string_view thrname, const TCustCacheProc& proc, const Tabc& idsCust);
  void ProcessContracts(std::string_view thrname, const TContractCacheProc& proc, std::int32_t idContract);
  // The cards of the card's device branch; the count in CustList, -1 when none.
  std::int32_t GetBranchCustsByCustId(std::int32_t ID_CUST, Tabc& CustList, std::int32_t isVekraA,
                                      const TFuncCheckIds& func);
  // Card lines of the cards on long-term arming, of those to arm (Mode 1) or disarm (Mode 2)
  // now, and of the alarm-button zones; the number of lines written.
  std::int32_t GetCustsByDOandFilter(const std::string& RangesFilter, const std::string& CategoryFilter,
                                     const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                     const TFuncCheckId& funcCheck);
  std::int32_t GetCustsByRegimeAndFilter(std::int32_t Mode, const std::string& RangesFilter,
                                         const std::string& CategoryFilter,
                                         const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                         const TFuncCheckId& funcCheck);
  // Holds the card lock only while fetching each card.
  std::int32_t GetCustsByFilterWithTC(std::int32_t Mode, const std::string& RangesFilter,
                                      const std::string& CategoryFilter,
                                      const std::string& CheckCustsPause, TKrnMemoryStream* ms,
                                      const TFuncCheckIds& funcCheck);
  // Card XML elements appended to ResStr; the number appended less one, -1 when none.
  std::int32_t GetCustsByDiapWithTC(std::int32_t RangeId, std::string& ResStr);
  std::int32_t GetCustsByListCard(std::string xml, std::string& ResStr, bool FullInfo);
  // The address-stream entries of the card ids at offsets 8, 12, ... of the first len bytes
  // of data, from position 12 of ms; the number written.
  std::int32_t GetCustsByListCard(std::span<const std::uint8_t> data, std::int32_t len, TKrnMemoryStream* ms);
  bool GetInfoCustByCustId(std::int32_t CustID, std::string& Addr, std::string& Phone);
  void GetBranchCustsByObjIdForSKD(std::int32_t ObjId, Tabc& CustList, Tabc& ObjIdList,
                                   const TFuncCheckIds& func);
  // The object ids of the pairs whose card passes, separated by ", ".
  std::string GetCustsObjByModeTest(const T2IA& lst, const std::string& RangesFilter,
                                    const std::string& CategoryFilter, const std::string& CheckCustsPause);
  std::int32_t GetRTCustsForArmedChecking(Tabc* RTArmedList);
  std::int32_t GetCustsForDO_Checking(Tabc* DO_CheckList);
  // (card id, position in listTZ of the card's UTC zone) of every card whose zone is listed.
  T2IA Get_AllCust_ByIdsTZ(const Tabc& listTZ);
  std::string GetMemInfo(std::int64_t& TotalInUse);

 private:
  // Runs Fn; an exception is logged under "TkrnCustsCh." + Name and Empty answered.
  template <class T, class F>
  static T Guarded(std::string_view Name, T Empty, F&& Fn) noexcept {
    try {
      return Fn();
    } catch (const std::exception& e) {
      KrnLogError("TkrnCustsCh." + std::string(Name), e.what());
    } catch (...) {
      KrnLogError("TkrnCustsCh." + std::string(Name), "unknown exception");
    }
    return Empty;
  }

  // Runs Fn(card) under the card's mutex; false when the card is not cached.
  template <class F>
  bool WithCard(std::int32_t ID_CUST, F&& Fn) {
    const PKrnCustRec card = Get_CustById(ID_CUST);
    if (card == nullptr) return false;
    const std::lock_guard guard(fStore.CardMutex(card));
    Fn(*card);
    return true;
  }

  // One card line (card-selection form) of the card at the stream's position.
  void WriteCardLine(TKrnMemoryStream& Ms, PKrnCustRec Card);
  // The card's XML element (or only its address and phone part); false when both are empty.
  bool AppendCardXml(std::string& ResStr, std::int32_t CustId, bool FullInfo);
  bool SetStatesCommon(std::int32_t ID_CUST, std::int32_t NewState, std::int32_t NewExtState,
                       const std::int32_t* Id_XO, std::int32_t* BitmappedValue, bool DoSavePrevState);
  std::int32_t FindFirstAddressIdx(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE,
                                   std::int32_t ADDRESS_TYPE, bool findById_address,
                                   std::int32_t ID_ADDRESS);
  std::string AddressText(std::int32_t ID_OWNER, std::int32_t OWNER_TYPE, std::int32_t ADDRESS_TYPE,
                          std::int32_t& IdSettlement, std::int32_t& IdStreet,
                          std::string& Settlement, std::string& Street, std::string& House,
                          std::string& Flat, std::int64_t& GarId, std::string& FiasId);
  bool DelFirstAddressWhere(const std::function<bool(const TKrnAdressTableRec&)>& Match);
  std::int32_t FindDogIdx(std::int32_t ID_DOG);
  std::int32_t FindMemberIdx(std::int32_t ID_CUST, std::int32_t ID_GROUP);

  TCustStore fStore;

  std::recursive_mutex fCs;
  TKrnSortedTable<TKrnAdressTableRec> fAddresses;
  TKrnSortedTable<TKrnDogRec> fDogs;
  TKrnSortedTable<TKrnSoftCustGroupTableRec> fSCG;
  TKrnSortedTable<TKrnSoftCustGroupMemberTableRec> fSCGM;
};

// The one instance; null before InitKrnCustsCache and after DoneKrnCustsCache, and callers
// then skip card lookups.
extern std::atomic<TkrnCustsCh*> kcusts;

// Creates the instance (store, indices, side tables) at kernel start; logged and left
// null on failure. MaxPages is lowered by tests only.
void InitKrnCustsCache(std::int32_t InitialCapacity, std::int32_t MaxPages = kCustMaxPages);
// Frees the instance after the threads that use it have stopped.
void DoneKrnCustsCache();
// The card's values its client card form is made of; the caller holds the card's mutex.
TCustFormSource CardFormSource(const TKrnCustRec& C);

// UpdateCustNumIdx of the instance; nothing without one.
void UpdateCustNumIdx(std::int32_t ID_CUST, std::int32_t OldCustNum, std::int32_t OldCustZoneNum,
                      std::string_view ThreadName);

}  // namespace qardoa::krn
