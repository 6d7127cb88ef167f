// Per-card reads and writes of the card cache. Each one holds the card's own mutex while
// it touches the card's fields, so a group of fields (state and previous state, the two
// passwords) is read and written whole.
#include <cstring>

#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/kernel_clock.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kCamLinkBit = 0x20000000;
constexpr std::int32_t kArmRequestBit = 0x40000000;
constexpr std::int16_t kLongArmingBit = 0x1000;


void CardApplyState(std::int32_t NewValue, bool DoSavePrevState, std::int32_t& Current,
                    std::int32_t& Previous) noexcept {
  if (NewValue < 0) return;
  Previous = DoSavePrevState ? Current : NewValue;
  Current = NewValue;
}

}  // namespace

TCustFormSource CardFormSource(const TKrnCustRec& C) {
  TCustFormSource s;
  s.Id = C.ID_CUST;
  s.Number = C.CustNum;
  s.ZoneNumber = C.CustZoneNum;
  s.ClassId = C.CustClassId;
  s.Status = C.CustStatus;
  s.StatusEx = C.CustStatusEx;
  s.StatusUpdated = C.CustStatusUpdateDT;
  s.Name = C.GetCustName();
  s.Info = C.GetCustIndividualPassword();  // the form carries the password as its info text
  s.CategoryId = C.ObjectCategoryId;
  s.DeltaTime = C.DeltaTime;
  s.RangeId = C.RangeId;
  s.SupportFirmId = C.AnotherCust_Ext.SupportFirm;
  s.TechnicianId = C.CustTechnicId;
  s.ReactionId = C.AnotherCust_Ext.ID_REACTION;
  s.Notification = C.CustNotification;
  s.Flags = C.CustAlwaysGuarded;
  s.FlagCust = C.FlagCust;
  s.SchemeId = C.IdScheme;
  s.ArrivalRadius = C.AnotherCust_Ext.radiusArriveGZ;
  s.LatitudeMicro = C.AnotherCust_Ext.latitude;
  s.LongitudeMicro = C.AnotherCust_Ext.longitude;
  return s;
}

// --- Reads holding the card-index lock.

bool TkrnCustsCh::Get_KrnCustRecById(std::int32_t ID_CUST, TKrnCustRec* buf) {
  if (ID_CUST < 1 || buf == nullptr) return false;
  return Guarded("Get_KrnCustRecById", false, [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    if (pos < 0) return false;
    const PKrnCustRec card = fStore.ById(pos);
    const std::lock_guard cardGuard(fStore.CardMutex(card));
    *buf = *card;
    return true;
  });
}

bool TkrnCustsCh::Get_CustRecById(std::int32_t ID_CUST, TCustRecord* buf) {
  if (ID_CUST < 1 || buf == nullptr) return false;
  std::memset(static_cast<void*>(buf), 0, sizeof *buf);
  return Guarded("Get_CustRecById", false, [&] {
    TCustFormSource source;
    {
      const TCustReadGuard guard(fStore);
      const std::int32_t pos = fStore.FindById(ID_CUST);
      if (pos < 0) return false;
      const PKrnCustRec card = fStore.ById(pos);
      const std::lock_guard cardGuard(fStore.CardMutex(card));
      source = CardFormSource(*card);
    }
    *buf = MakeCustRecord(source);
    return true;
  });
}

bool TkrnCustsCh::GetAllCusts(std::string& AllCusts) {
  return Guarded("GetAllCusts", false, [&] {
    const TCustReadGuard guard(fStore);
    AllCusts.reserve(AllCusts.size() + static_cast<std::size_t>(fStore.Count()) * sizeof(TCustRecord));
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      TCustFormSource source;
      {
        const std::lock_guard cardGuard(fStore.CardMutex(card));
        source = CardFormSource(*card);
      }
      TCustRecord form = MakeCustRecord(source);
      form.LatLon.Lat = source.LatitudeMicro;
      form.LatLon.Lon = source.LongitudeMicro;
      AllCusts.append(reinterpret_cast<const char*>(&form), sizeof form);
    }
    return true;
  });
}

std::int32_t TkrnCustsCh::Get_XO_IdByCustId(std::int32_t ID_CUST) {
  if (ID_CUST < 1) return -1;
  return Guarded("Get_XO_IdByCustId", -1, [&] {
    std::int32_t xo = -1;
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    if (pos < 0) return -1;
    const PKrnCustRec card = fStore.ById(pos);
    const std::lock_guard cardGuard(fStore.CardMutex(card));
    xo = card->CurrentXOid;
    return xo;
  });
}

bool TkrnCustsCh::Get_CustTzsById(std::int32_t idCust, std::int32_t& TzRegime,
                                  std::int32_t& TzTrouble, std::int32_t& TzDisarm) {
  if (idCust < 1) return false;
  return Guarded("Get_CustTzsById", false, [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(idCust);
    if (pos < 0) return false;
    const PKrnCustRec card = fStore.ById(pos);
    const std::lock_guard cardGuard(fStore.CardMutex(card));
    TzRegime = card->CustTZId;
    TzTrouble = card->CustTZTrouble_Id;
    TzDisarm = card->CustTZDisArm_Id;
    return true;
  });
}

std::string TkrnCustsCh::Get_CustNameById(std::int32_t ID_CUST) {
  if (ID_CUST < 1) return {};
  return Guarded("Get_CustNameById", std::string(), [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    if (pos < 0) return std::string();
    const PKrnCustRec card = fStore.ById(pos);
    const std::lock_guard cardGuard(fStore.CardMutex(card));
    return card->GetCustName();
  });
}

bool TkrnCustsCh::UpdateLastEventId(std::int32_t ID_CUST, std::uint32_t LastEventId) {
  if (ID_CUST < 1) return false;
  return Guarded("UpdateLastEventId", false, [&] {
    const TCustReadGuard guard(fStore);
    const std::int32_t pos = fStore.FindById(ID_CUST);
    if (pos < 0) return false;
    const PKrnCustRec card = fStore.ById(pos);
    {
      const std::lock_guard cardGuard(fStore.CardMutex(card));
      card->LastEventId = LastEventId;
    }
    ++FVersion;
    return true;
  });
}

void TkrnCustsCh::SetLastCustEventId(std::uint32_t NewValue) {
  Guarded("SetLastCustEventId", false, [&] {
    const TCustWriteGuard guard(fStore);
    for (std::int32_t pos = 0; pos < fStore.Count(); ++pos) {
      const PKrnCustRec card = fStore.ById(pos);
      const std::lock_guard cardGuard(fStore.CardMutex(card));
      card->LastEventId = NewValue;
    }
    ++FVersion;
    return true;
  });
}

// --- Reads through the card pointer.

bool TkrnCustsCh::GetLongArmingFlag(std::int32_t ID_CUST) {
  return Guarded("GetLongArmingFlag", false, [&] {
    bool flag = false;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { flag = (C.CustAlwaysGuarded & kLongArmingBit) != 0; });
    return flag;
  });
}

std::int32_t TkrnCustsCh::Get_ObjIdByCustId(std::int32_t ID_CUST) {
  return Guarded("Get_ObjIdByCustId", -1, [&] {
    std::int32_t value = -1;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { value = C.ObjId; });
    return value;
  });
}

std::int32_t TkrnCustsCh::Get_IdZoneByCustId(std::int32_t ID_CUST) {
  return Guarded("Get_IdZoneByCustId", -1, [&] {
    std::int32_t value = -1;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { value = C.ZoneId; });
    return value;
  });
}

std::int32_t TkrnCustsCh::Get_CustObjCatId(std::int32_t ID_CUST) {
  return Guarded("Get_CustObjCatId", -1, [&] {
    std::int32_t value = -1;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { value = C.ObjectCategoryId; });
    return value;
  });
}

std::int32_t TkrnCustsCh::Get_ObjIdCustNumZoneIdByCustId(std::int32_t ID_CUST, std::int32_t& CustNum,
                                                         std::int32_t& Id_Zone,
                                                         std::int32_t& Cust_ZoneNum) {
  return Guarded("Get_ObjIdCustNumZoneIdByCustId", -1, [&] {
    std::int32_t value = -1;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      if (C.CustNum <= 0) return;
      CustNum = C.CustNum;
      Id_Zone = C.ZoneId;
      Cust_ZoneNum = C.CustZoneNum;
      value = C.ObjId;
    });
    return value;
  });
}

std::string TkrnCustsCh::Get_Password(std::int32_t ID_CUST) {
  return Guarded("Get_Password", std::string(), [&] {
    std::string pass;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { pass = C.GetCustIndividualPassword(); });
    return pass;
  });
}

std::string TkrnCustsCh::Get_CurAndPrevPasswords(std::int32_t ID_CUST, std::string& PrevPass) {
  PrevPass.clear();
  return Guarded("Get_CurAndPrevPasswords", std::string(), [&] {
    std::string pass;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      pass = C.GetCustIndividualPassword();
      PrevPass = C.GetCustPrevPassword();
    });
    return pass;
  });
}

std::int32_t TkrnCustsCh::Get_XO_Id(std::int32_t ID_CUST) {
  return Guarded("Get_XO_Id", -1, [&] {
    std::int32_t value = -1;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { value = C.CurrentXOid; });
    return value;
  });
}

std::int32_t TkrnCustsCh::Get_CustParamBitmap(std::int32_t ID_CUST) {
  return Guarded("Get_CustParamBitmap", 0, [&] {
    std::int32_t value = 0;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) { value = C.DeltaTime; });
    return value;
  });
}

std::int32_t TkrnCustsCh::Get_CustParamBitmapAndPass(std::int32_t ID_CUST, std::string& pass) {
  pass.clear();
  return Guarded("Get_CustParamBitmapAndPass", 0, [&] {
    std::int32_t value = 0;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      value = C.DeltaTime;
      pass = C.GetCustIndividualPassword();
    });
    return value;
  });
}

bool TkrnCustsCh::Get_CustStates(std::int32_t ID_CUST, std::int32_t& CustState,
                                 std::int32_t& CustExtState, TDateTime& StateDt) {
  return Guarded("Get_CustStates", false, [&] {
    return WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      CustState = C.CustStatus;
      CustExtState = C.CustStatusEx;
      StateDt = C.CustStatusUpdateDT;
    });
  });
}

bool TkrnCustsCh::Get_CustStatesWithTZ(std::int32_t ID_CUST, std::int32_t& CustState,
                                       std::int32_t& CustExtState, std::int32_t& RegTZ_Id,
                                       TDateTime& StateDt) {
  return Guarded("Get_CustStatesWithTZ", false, [&] {
    return WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      CustState = C.CustStatus;
      CustExtState = C.CustStatusEx;
      RegTZ_Id = C.CustTZId;
      StateDt = C.CustStatusUpdateDT;
    });
  });
}

bool TkrnCustsCh::Get_CustStatesEx(std::int32_t ID_CUST, std::int32_t& CustState,
                                   std::int32_t& CustExtState, std::int32_t& PrevCustState,
                                   std::int32_t& PrevCustStateEx, TDateTime& StateDt) {
  return Guarded("Get_CustStatesEx", false, [&] {
    return WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      CustState = C.CustStatus;
      CustExtState = C.CustStatusEx;
      PrevCustState = C.PrevCustStatus;
      PrevCustStateEx = C.PrevCustStatusEx;
      StateDt = C.CustStatusUpdateDT;
    });
  });
}

bool TkrnCustsCh::Get_CustStatesEx2(std::int32_t ID_CUST, TCustStateUpdateRec1& CustStatusInfo) {
  return Guarded("Get_CustStatesEx2", false, [&] {
    return WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      CustStatusInfo.CustId = ID_CUST;
      CustStatusInfo.ZONEID = C.ZoneId;
      CustStatusInfo.state = C.CustStatus;
      CustStatusInfo.StateEx = C.CustStatusEx;
      CustStatusInfo.OldState = C.PrevCustStatus;
      CustStatusInfo.OldStateEx = C.PrevCustStatusEx;
      CustStatusInfo.StateDt = C.CustStatusUpdateDT;
      CustStatusInfo.CustDelta = C.DeltaTime;
    });
  });
}

bool TkrnCustsCh::Get_PauseParams(std::int32_t ID_CUST, std::int32_t& ID_DOG, bool& CustIsPaused,
                                  TDateTime& CustPauseStartDate, TDateTime& CustPauseFinishDate,
                                  bool& CONTRACTISPAUSED, TDateTime& ContractPauseStartDate,
                                  TDateTime& ContractPauseFinishDate, bool& SupportIsPaused,
                                  TDateTime& SupportPauseStartDate,
                                  TDateTime& SupportPauseFinishDate) {
  return Guarded("Get_PauseParams", false, [&] {
    const bool found = WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      ID_DOG = C.ID_DOG;
      CustIsPaused = C.isPaused > 0;
      CustPauseStartDate = C.PAUSESTARTDATE;
      CustPauseFinishDate = C.PAUSEFINISHDATE;
      SupportIsPaused = C.AnotherCust_Ext.IsSupportPause > 0;
      SupportPauseStartDate = C.AnotherCust_Ext.SupportPauseStartDate;
      SupportPauseFinishDate = C.AnotherCust_Ext.SupportPauseFinishDate;
    });
    if (!found) return false;
    // The contract after the card's mutex is released: the card and side-table locks are
    // never held together.
    TKrnDogRec dog;
    if (Get_Dog(ID_DOG, dog)) {
      CONTRACTISPAUSED = dog.CONTRACTISPAUSED > 0;
      ContractPauseStartDate = dog.PAUSESTARTDATE;
      ContractPauseFinishDate = dog.PAUSEFINISHDATE;
    } else {
      CONTRACTISPAUSED = false;
      ContractPauseStartDate = 0;
      ContractPauseFinishDate = 0;
    }
    return true;
  });
}

bool TkrnCustsCh::Get_EHR_For011PPK(std::int32_t ID_CUST, TKrnEventHandlerRec& EHR) {
  std::memset(static_cast<void*>(&EHR), 0, sizeof EHR);
  return Guarded("Get_EHR_For011PPK", false, [&] {
    bool filled = false;
    WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      if (C.TimeFailToAlarm < 0) return;
      EHR.EventId = 0;
      EHR.EventCode = 837;
      EHR.pmCode = 210;
      EHR.aeEventCode = 2;
      EHR.Cust_TimeFailToAlarm = C.TimeFailToAlarm;
      EHR.OP_id = C.ObjId;
      EHR.cust_id = ID_CUST;
      filled = true;
    });
    return filled;
  });
}

bool TkrnCustsCh::GetCustData(TKrnMsgHandlerRec& MHR) {
  return Guarded("GetCustData", false, [&] {
    return WithCard(MHR.cust_id, [&](const TKrnCustRec& C) {
      MHR.cust_num = C.CustNum;
      MHR.Cust_ClassId = C.CustClassId;
      MHR.Cust_SecsForCall = C.CustTimeCallWait;
      MHR.Cust_SecsForExit = C.CustTimeForExit;
      MHR.Cust_TzId = C.CustTZId;
      MHR.Cust_TacticId = C.CustTacticId;
      if (MHR.Cust_TimeFailToAlarm < 1) MHR.Cust_TimeFailToAlarm = C.TimeFailToAlarm;
      MHR.Cust_Status = C.CustStatus;
      MHR.Cust_StatusEx = C.CustStatusEx;
      MHR.Cust_StatusUpdated = C.CustStatusUpdateDT;
      MHR.Cust_CurrentXoId = C.CurrentXOid;
      MHR.Cust_AllWaysGuarded = C.CustAlwaysGuarded;
      MHR.Cust_TZDisArmId = C.CustTZDisArm_Id;
      MHR.Cust_TZTroubleId = C.CustTZTrouble_Id;
      MHR.Cust_DeltaTime = C.DeltaTime;
      MHR.Cust_LsatEventId = static_cast<std::int32_t>(C.LastEventId);
      MHR.Cust_Mode = C.CustMode;
    });
  });
}

bool TkrnCustsCh::Get_CustLongTexts(std::int32_t ID_CUST, TCustText& ObjHardware, TCustText& Otkaz,
                                    TCustText& CustObjRoute, TCustText& CustDescription) {
  return Guarded("Get_CustLongTexts", false, [&] {
    return WithCard(ID_CUST, [&](const TKrnCustRec& C) {
      ObjHardware = C.AnotherCust_Ext.ObjHardware;
      Otkaz = C.AnotherCust_Ext.Otkaz;
      CustObjRoute = C.AnotherCust_Ext.CustObjRoute;
      CustDescription = C.AnotherCust_Ext.CustDescription;
    });
  });
}

bool TkrnCustsCh::Set_CustLongTexts(std::int32_t ID_CUST, TCustText ObjHardware, TCustText Otkaz,
                                    TCustText CustObjRoute, TCustText CustDescription) {
  return Guarded("Set_CustLongTexts", false, [&] {
    // The old texts are released after the card's mutex, by the last holder.
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      C.AnotherCust_Ext.ObjHardware.swap(ObjHardware);
      C.AnotherCust_Ext.Otkaz.swap(Otkaz);
      C.AnotherCust_Ext.CustObjRoute.swap(CustObjRoute);
      C.AnotherCust_Ext.CustDescription.swap(CustDescription);
    });
    if (found) ++FVersion;
    return found;
  });
}

// --- Writes through the card pointer.

bool TkrnCustsCh::SetStatesCommon(std::int32_t ID_CUST, std::int32_t NewState,
                                  std::int32_t NewExtState, const std::int32_t* Id_XO,
                                  std::int32_t* BitmappedValue, bool DoSavePrevState) {
  bool bitChanged = false;
  const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
    CardApplyState(NewState, DoSavePrevState, C.CustStatus, C.PrevCustStatus);
    CardApplyState(NewExtState, DoSavePrevState, C.CustStatusEx, C.PrevCustStatusEx);
    C.CustStatusUpdateDT = KrnNow();
    if (Id_XO != nullptr) C.CurrentXOid = *Id_XO;
    if (BitmappedValue == nullptr) return;
    const bool wasSet = (C.DeltaTime & kArmRequestBit) != 0;
    if (*BitmappedValue != 0) {
      C.DeltaTime |= kArmRequestBit;
      bitChanged = !wasSet;
    } else {
      C.DeltaTime &= ~kArmRequestBit;
      bitChanged = wasSet;
    }
    *BitmappedValue = C.DeltaTime;
  });
  if (found) ++FVersion;
  return BitmappedValue == nullptr ? found : bitChanged;
}

bool TkrnCustsCh::Set_CustStates(std::int32_t ID_CUST, std::int32_t NewState,
                                 std::int32_t NewExtState, bool DoSavePrevState) {
  return Guarded("Set_CustStates", false, [&] {
    return SetStatesCommon(ID_CUST, NewState, NewExtState, nullptr, nullptr, DoSavePrevState);
  });
}

bool TkrnCustsCh::Set_CustStatesWithXO(std::int32_t ID_CUST, std::int32_t NewState,
                                       std::int32_t NewExtState, std::int32_t Id_XO,
                                       bool DoSavePrevState) {
  return Guarded("Set_CustStatesWithXO", false, [&] {
    return SetStatesCommon(ID_CUST, NewState, NewExtState, &Id_XO, nullptr, DoSavePrevState);
  });
}

bool TkrnCustsCh::Set_CustStatesWithXO_ArmReqFlag(std::int32_t ID_CUST, std::int32_t NewState,
                                                  std::int32_t NewExtState, std::int32_t Id_XO,
                                                  std::int32_t& BitmappedValue,
                                                  bool DoSavePrevState) {
  return Guarded("Set_CustStatesWithXO_ArmReqFlag", false, [&] {
    return SetStatesCommon(ID_CUST, NewState, NewExtState, &Id_XO, &BitmappedValue, DoSavePrevState);
  });
}

bool TkrnCustsCh::Set_CustStatesWithArmReqFlag(std::int32_t ID_CUST, std::int32_t NewState,
                                               std::int32_t NewExtState,
                                               std::int32_t& BitmappedValue, bool DoSavePrevState) {
  return Guarded("Set_CustStatesWithArmReqFlag", false, [&] {
    return SetStatesCommon(ID_CUST, NewState, NewExtState, nullptr, &BitmappedValue, DoSavePrevState);
  });
}

bool TkrnCustsCh::Set_LinkCamToCust(std::int32_t ID_CUST, std::int32_t NewState) {
  return Guarded("Set_LinkCamToCust", false, [&] {
    bool changed = false;
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      const std::int32_t before = C.DeltaTime;
      C.DeltaTime = NewState != 0 ? (before | kCamLinkBit) : (before & ~kCamLinkBit);
      changed = C.DeltaTime != before;
    });
    if (found) ++FVersion;
    return changed;
  });
}

std::int32_t TkrnCustsCh::Update_LinkCamToCust(std::int32_t OldState, bool NewState) noexcept {
  return NewState ? (OldState & ~kCamLinkBit) : (OldState | kCamLinkBit);
}

bool TkrnCustsCh::Set_Password(std::int32_t ID_CUST, std::string_view Password, std::int32_t Id_XO,
                               std::int32_t SavePrevMode) {
  return Guarded("Set_Password", false, [&] {
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      C.CurrentXOid = Id_XO;
      if (SavePrevMode == 1) C.fCustPrevPassword = C.fCustIndividualPassword;
      if (SavePrevMode == 2) C.SetCustPrevPassword(Password);
      C.SetCustIndividualPassword(Password);
    });
    if (found) ++FVersion;
    return found;
  });
}

bool TkrnCustsCh::Set_PasswordsAndXO(std::int32_t ID_CUST, std::string_view pass,
                                     std::string_view PrevPass, std::int32_t Id_XO) {
  return Guarded("Set_PasswordsAndXO", false, [&] {
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      C.SetCustPrevPassword(PrevPass);
      C.SetCustIndividualPassword(pass);
      C.CurrentXOid = Id_XO;
    });
    if (found) ++FVersion;
    return found;
  });
}

bool TkrnCustsCh::Set_CustInfo(std::int32_t ID_CUST, std::string_view CustInfo) {
  return Guarded("Set_CustInfo", false, [&] {
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) { C.SetCustInfo(CustInfo); });
    if (found) ++FVersion;
    return found;
  });
}

bool TkrnCustsCh::Set_LastOperActionId(std::int32_t ID_CUST, std::int32_t EI) {
  return Guarded("Set_LastOperActionId", false, [&] {
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) { C.Lastoperactionid = EI; });
    if (found) ++FVersion;
    return found;
  });
}

bool TkrnCustsCh::Set_AlwaysGuarded(std::int32_t ID_CUST, std::int32_t AlwGuarded) {
  return Guarded("Set_AlwaysGuarded", false, [&] {
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      if (AlwGuarded == 4096) {
        C.CustAlwaysGuarded = static_cast<std::int16_t>(C.CustAlwaysGuarded | kLongArmingBit);
      } else {
        C.CustAlwaysGuarded = static_cast<std::int16_t>(C.CustAlwaysGuarded & ~kLongArmingBit);
      }
      C.LastCustUpdate = KrnNow();
    });
    if (found) ++FVersion;
    return found;
  });
}

bool TkrnCustsCh::SetUpdateFlagCust(std::int32_t ID_CUST, std::uint16_t addFlag, bool setFlag,
                                    std::uint16_t& newFlagCust, std::uint16_t eraseMask) {
  return Guarded("SetUpdateFlagCust", false, [&] {
    bool changed = false;
    const bool found = WithCard(ID_CUST, [&](TKrnCustRec& C) {
      std::uint16_t flags = C.FlagCust;
      if (setFlag) {
        if (eraseMask != 0) {
          flags = static_cast<std::uint16_t>(flags & ~eraseMask);
          addFlag = static_cast<std::uint16_t>(addFlag & eraseMask);
        }
        flags = static_cast<std::uint16_t>(flags | addFlag);
      } else {
        flags = static_cast<std::uint16_t>(flags & ~addFlag);
      }
      if (flags == C.FlagCust) return;
      C.FlagCust = flags;
      C.LastCustUpdate = KrnNow();
      newFlagCust = flags;
      changed = true;
    });
    if (found) ++FVersion;
    return changed;
  });
}

bool TkrnCustsCh::SetCustAlarmAction(std::int32_t ID_CUST, std::int32_t EventCode, std::int32_t Mode) {
  return Guarded("SetCustAlarmAction", false, [&] {
    return WithCard(ID_CUST, [&](TKrnCustRec& C) { C.LastCmdCode = Mode != 0 ? EventCode : -1; });
  });
}

}  // namespace qardoa::krn
