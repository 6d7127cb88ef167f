#include "kernel/custcache/cust_record.h"

#include <cstring>
#include <utility>

namespace qardoa::krn {

TCustText MakeCustText(std::string Text) {
  if (Text.empty()) return {};
  return std::make_shared<const std::string>(std::move(Text));
}

const std::string& CustTextOf(const TCustText& Text) noexcept {
  static const std::string kNoText;
  return Text ? *Text : kNoText;
}

namespace {

// A short string with the bytes behind its text zero, whatever the writer left there.
template <std::size_t N>
TShortStr<N> CleanShortStr(const TShortStr<N>& Field) noexcept {
  TShortStr<N> out{};
  const std::size_t length = Field.Bytes[0] < N ? Field.Bytes[0] : N;
  out.Bytes[0] = static_cast<std::uint8_t>(length);
  std::memcpy(out.Bytes.data() + 1, Field.Bytes.data() + 1, length);
  return out;
}

void FillExtFixed(const TKrnCustRecExt& E, TKrnCustRecExtFixed& F) noexcept {
  F.ObjKeysNum = E.ObjKeysNum;
  F.ObjPodezdNum = E.ObjPodezdNum;
  F.Officer = E.Officer;
  F.ObjOpen = E.ObjOpen;
  F.fPODEZD = CleanShortStr(E.fPODEZD);
  F.fPODEZDCOD = CleanShortStr(E.fPODEZDCOD);
  F.fHALLCOD = CleanShortStr(E.fHALLCOD);
  F.fFLOOR = CleanShortStr(E.fFLOOR);
  F.fROOMS = CleanShortStr(E.fROOMS);
  F.fFRONT = CleanShortStr(E.fFRONT);
  F.fTOREC = CleanShortStr(E.fTOREC);
  F.fBACK = CleanShortStr(E.fBACK);
  F.fWINDOWS = CleanShortStr(E.fWINDOWS);
  F.balkon = E.balkon;
  F.InstallationDate = E.InstallationDate;
  F.BuildingType = E.BuildingType;
  F.RIP = E.RIP;
  F.PriborType = E.PriborType;
  F.Montag = E.Montag;
  F.HardwareOwner = E.HardwareOwner;
  F.HardwarePrice = E.HardwarePrice;
  F.fRequestNum = CleanShortStr(E.fRequestNum);
  F.RequestRegDate = E.RequestRegDate;
  F.InspectionDate = E.InspectionDate;
  F.fInDocNum = CleanShortStr(E.fInDocNum);
  F.fRamka = CleanShortStr(E.fRamka);
  F.fShtift = CleanShortStr(E.fShtift);
  F.ID_ATS = E.ID_ATS;
  F.ID_Cell = E.ID_Cell;
  F.KTS = E.KTS;
  F.RecMode = E.RecMode;
  F.fSPI_name = CleanShortStr(E.fSPI_name);
  F.fother1 = CleanShortStr(E.fother1);
  F.fother2 = CleanShortStr(E.fother2);
  F.fother3 = CleanShortStr(E.fother3);
  F.fother4 = CleanShortStr(E.fother4);
  F.fother5 = CleanShortStr(E.fother5);
  F.latitude = E.latitude;
  F.longitude = E.longitude;
  F.fCUSTKEYCASE = CleanShortStr(E.fCUSTKEYCASE);
  F.SupportFirm = E.SupportFirm;
  F.radiusArriveGZ = E.radiusArriveGZ;
  F.ID_REACTION = E.ID_REACTION;
  F.IsSupportPause = E.IsSupportPause;
  F.SupportPauseStartDate = E.SupportPauseStartDate;
  F.SupportPauseFinishDate = E.SupportPauseFinishDate;
}

}  // namespace

void SaveCustRecFixed(const TKrnCustRec& C,
                      std::span<std::uint8_t, sizeof(TKrnCustRecFixed)> Bytes) noexcept {
  TKrnCustRecFixed f;
  std::memset(&f, 0, sizeof f);
  f.ID_CUST = C.ID_CUST;
  f.ID_DOG = C.ID_DOG;
  f.CustNum = C.CustNum;
  f.CustZoneNum = C.CustZoneNum;
  f.CustClassId = C.CustClassId;
  f.CustCategoryId = C.CustCategoryId;
  f.ObjectCategoryId = C.ObjectCategoryId;
  f.CustTZId = C.CustTZId;
  f.CustTacticId = C.CustTacticId;
  f.CustTimeForExit = C.CustTimeForExit;
  f.CustTimeCallWait = C.CustTimeCallWait;
  f.TimeFailToAlarm = C.TimeFailToAlarm;
  f.CustAlwaysGuarded = C.CustAlwaysGuarded;
  f.fCustName = CleanShortStr(C.fCustName);
  f.fCustIndividualPassword = CleanShortStr(C.fCustIndividualPassword);
  f.fCustPrevPassword = CleanShortStr(C.fCustPrevPassword);
  f.CustTechnicId = C.CustTechnicId;
  f.fCustInfo = CleanShortStr(C.fCustInfo);
  f.CustStatus = C.CustStatus;
  f.CustStatusEx = C.CustStatusEx;
  f.PrevCustStatus = C.PrevCustStatus;
  f.PrevCustStatusEx = C.PrevCustStatusEx;
  f.CustStatusUpdateDT = C.CustStatusUpdateDT;
  f.ObjId = C.ObjId;
  f.RangeId = C.RangeId;
  f.CustMode = C.CustMode;
  f.ZoneId = C.ZoneId;
  f.CurrentXOid = C.CurrentXOid;
  f.LastEventId = C.LastEventId;
  f.DeltaTime = C.DeltaTime;
  f.Lastoperactionid = C.Lastoperactionid;
  f.Group_Id = C.Group_Id;
  f.CustTZDisArm_Id = C.CustTZDisArm_Id;
  f.CustTZTrouble_Id = C.CustTZTrouble_Id;
  f.LastCustUpdate = C.LastCustUpdate;
  f.StateChangedFlag = C.StateChangedFlag;
  f.isPaused = C.isPaused;
  f.PAUSESTARTDATE = C.PAUSESTARTDATE;
  f.PAUSEFINISHDATE = C.PAUSEFINISHDATE;
  f.LastCmdCode = C.LastCmdCode;
  f.LastCmdSentPCId = C.LastCmdSentPCId;
  f.LastCmdDateTime = C.LastCmdDateTime;
  FillExtFixed(C.AnotherCust_Ext, f.AnotherCust_Ext);
  f.CustNotification = C.CustNotification;
  f.TimeGenAlarmNoArm = C.TimeGenAlarmNoArm;
  f.TimeGenAlarmNoDisArm = C.TimeGenAlarmNoDisArm;
  f.DeltaTimeArmNoTZ = C.DeltaTimeArmNoTZ;
  f.Time_Zone_Id = C.Time_Zone_Id;
  f.FlagCust = C.FlagCust;
  f.IdScheme = C.IdScheme;
  std::memcpy(Bytes.data(), &f, sizeof f);
}

}  // namespace qardoa::krn
