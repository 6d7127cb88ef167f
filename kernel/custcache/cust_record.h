// The customer card as the card cache holds it: the card record TKrnCustRec with its
// extension TKrnCustRecExt. In memory the fields are naturally aligned and the four long
// texts of the extension are immutable shared texts, so a copy of a card shares them and a
// writer replaces one by swapping it, never by changing it under a reader. The dumps write
// the card's fixed-size packed form (TKrnCustRecFixed below), where the long texts occupy
// pointer-sized slots that are written as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// Notification status of a card.
enum TStatusNotifyCust : std::uint8_t {
  sncNone = 0,
  sncDisabled = 1,
  sncPartDisabled = 2,
  sncEnabled = 3,
};

// A long text of a card: never changed once made; an empty pointer is an empty text.
using TCustText = std::shared_ptr<const std::string>;

TCustText MakeCustText(std::string Text);
const std::string& CustTextOf(const TCustText& Text) noexcept;

struct TKrnCustRecExt {
  std::int32_t ObjKeysNum = 0;  // keys of the object held
  std::int32_t ObjPodezdNum = 0;  // keys of the entrance held
  std::int32_t Officer = 0;  // label id: who took the keys
  std::int32_t ObjOpen = 0;  // label id: how the object is opened
  TShortStr<10> fPODEZD{};  // entrance number
  TShortStr<20> fPODEZDCOD{};  // entrance door code
  TShortStr<20> fHALLCOD{};  // stair-landing code
  TShortStr<10> fFLOOR{};
  TShortStr<10> fROOMS{};
  TShortStr<10> fFRONT{};  // windows to the front
  TShortStr<10> fTOREC{};  // windows to the end wall
  TShortStr<10> fBACK{};  // windows to the back
  TShortStr<10> fWINDOWS{};  // windows in total
  std::int32_t balkon = 0;  // label id: balcony side
  TDateTime InstallationDate = 0;
  TCustText ObjHardware;  // equipment of the object
  TCustText Otkaz;  // parts whose equipment the customer refused
  TCustText CustObjRoute;  // route to the object
  TCustText CustDescription;  // scheme of the object
  std::int32_t BuildingType = 0;  // label id
  std::int32_t RIP = 0;  // label id: backup power supply
  std::int32_t PriborType = 0;  // device type
  std::int32_t Montag = 0;  // label id: installing company
  std::int32_t HardwareOwner = 0;
  double HardwarePrice = 0;
  TShortStr<15> fRequestNum{};  // registration number of the application
  TDateTime RequestRegDate = 0;
  TDateTime InspectionDate = 0;
  TShortStr<15> fInDocNum{};  // incoming document number
  TShortStr<15> fRamka{};  // frame of the line cross-connection
  TShortStr<15> fShtift{};  // pin of the line cross-connection
  std::int32_t ID_ATS = 0;  // telephone exchange; -1: none
  std::int32_t ID_Cell = 0;  // price cell; -1: none
  std::int16_t KTS = 0;  // alarm-button mark
  std::int16_t RecMode = 0;  // bit 0: the long texts were filled
  TShortStr<25> fSPI_name{};  // alarm transmission system
  TShortStr<200> fother1{};
  TShortStr<60> fother2{};
  TShortStr<60> fother3{};
  TShortStr<60> fother4{};
  TShortStr<60> fother5{};
  std::int32_t latitude = 0;  // millionths of a degree
  std::int32_t longitude = 0;
  TShortStr<16> fCUSTKEYCASE{};  // key case
  std::int32_t SupportFirm = 0;  // label id: service company
  std::int16_t radiusArriveGZ = 0;  // radius within which the crew counts as arrived
  std::int32_t ID_REACTION = 0;  // -1: none
  std::int16_t IsSupportPause = 0;  // above 0: service is paused
  TDateTime SupportPauseStartDate = 0;
  TDateTime SupportPauseFinishDate = 0;

  std::string GetPODEZD() const { return fPODEZD.Get(); }
  void SetPODEZD(std::string_view Value) { fPODEZD.Set(Value); }
  std::string GetPODEZDCOD() const { return fPODEZDCOD.Get(); }
  void SetPODEZDCOD(std::string_view Value) { fPODEZDCOD.Set(Value); }
  std::string GetHALLCOD() const { return fHALLCOD.Get(); }
  void SetHALLCOD(std::string_view Value) { fHALLCOD.Set(Value); }
  std::string GetFLOOR() const { return fFLOOR.Get(); }
  void SetFLOOR(std::string_view Value) { fFLOOR.Set(Value); }
  std::string GetROOMS() const { return fROOMS.Get(); }
  void SetROOMS(std::string_view Value) { fROOMS.Set(Value); }
  std::string GetFRONT() const { return fFRONT.Get(); }
  void SetFRONT(std::string_view Value) { fFRONT.Set(Value); }
  std::string GetTOREC() const { return fTOREC.Get(); }
  void SetTOREC(std::string_view Value) { fTOREC.Set(Value); }
  std::string GetBACK() const { return fBACK.Get(); }
  void SetBACK(std::string_view Value) { fBACK.Set(Value); }
  std::string GetWINDOWS() const { return fWINDOWS.Get(); }
  void SetWINDOWS(std::string_view Value) { fWINDOWS.Set(Value); }
  std::string GetRequestNum() const { return fRequestNum.Get(); }
  void SetRequestNum(std::string_view Value) { fRequestNum.Set(Value); }
  std::string GetInDocNum() const { return fInDocNum.Get(); }
  void SetInDocNum(std::string_view Value) { fInDocNum.Set(Value); }
  std::string GetRamka() const { return fRamka.Get(); }
  void SetRamka(std::string_view Value) { fRamka.Set(Value); }
  std::string GetShtift() const { return fShtift.Get(); }
  void SetShtift(std::string_view Value) { fShtift.Set(Value); }
  std::string GetSPI_name() const { return fSPI_name.Get(); }
  void SetSPI_name(std::string_view Value) { fSPI_name.Set(Value); }
  std::string Getother1() const { return fother1.Get(); }
  void Setother1(std::string_view Value) { fother1.Set(Value); }
  std::string Getother2() const { return fother2.Get(); }
  void Setother2(std::string_view Value) { fother2.Set(Value); }
  std::string Getother3() const { return fother3.Get(); }
  void Setother3(std::string_view Value) { fother3.Set(Value); }
  std::string Getother4() const { return fother4.Get(); }
  void Setother4(std::string_view Value) { fother4.Set(Value); }
  std::string Getother5() const { return fother5.Get(); }
  void Setother5(std::string_view Value) { fother5.Set(Value); }
  std::string GetCUSTKEYCASE() const { return fCUSTKEYCASE.Get(); }
  void SetCUSTKEYCASE(std::string_view Value) { fCUSTKEYCASE.Set(Value); }
};

struct TKrnCustRec {
  std::int32_t ID_CUST = 0;  // key of the id index
  std::int32_t ID_DOG = 0;  // contract; 0 or less: none
  std::int32_t CustNum = 0;  // -1: none
  std::int32_t CustZoneNum = 0;  // -1: no zone
  std::int32_t CustClassId = 0;
  std::int32_t CustCategoryId = 0;
  std::int32_t ObjectCategoryId = 0;
  std::int32_t CustTZId = 0;  // guard schedule
  std::int32_t CustTacticId = 0;
  std::int16_t CustTimeForExit = 0;  // seconds
  std::int16_t CustTimeCallWait = 0;  // seconds
  std::int16_t TimeFailToAlarm = 0;
  std::int16_t CustAlwaysGuarded = 0;  // bit 0x1000: long-term arming
  TShortStr<100> fCustName{};
  TShortStr<20> fCustIndividualPassword{};
  TShortStr<20> fCustPrevPassword{};
  std::int32_t CustTechnicId = 0;
  TShortStr<100> fCustInfo{};
  std::int32_t CustStatus = 0;
  std::int32_t CustStatusEx = 0;
  std::int32_t PrevCustStatus = 0;
  std::int32_t PrevCustStatusEx = 0;
  TDateTime CustStatusUpdateDT = 0;
  std::int32_t ObjId = 0;  // equipment object of the card
  std::int32_t RangeId = 0;  // number range
  std::int32_t CustMode = 0;  // 0 card, 1 open direction, 2 closed direction
  std::int32_t ZoneId = 0;
  std::int32_t CurrentXOid = 0;  // current key holder
  std::uint32_t LastEventId = 0;
  std::int32_t DeltaTime = 0;  // parameter bitmap: bit 29 camera link, bit 30 arm request
  std::int32_t Lastoperactionid = 0;
  std::int32_t Group_Id = 0;
  std::int32_t CustTZDisArm_Id = 0;
  std::int32_t CustTZTrouble_Id = 0;
  TDateTime LastCustUpdate = 0;
  std::int16_t StateChangedFlag = 0;
  std::int16_t isPaused = 0;  // above 0: the card's own pause is set
  TDateTime PAUSESTARTDATE = 0;
  TDateTime PAUSEFINISHDATE = 0;  // 0: open-ended
  std::int32_t LastCmdCode = 0;  // -1: none
  std::int32_t LastCmdSentPCId = 0;
  TDateTime LastCmdDateTime = 0;
  TKrnCustRecExt AnotherCust_Ext;
  TStatusNotifyCust CustNotification = sncNone;
  std::int16_t TimeGenAlarmNoArm = 0;  // minutes; not positive: off
  std::int16_t TimeGenAlarmNoDisArm = 0;
  std::int16_t DeltaTimeArmNoTZ = 0;  // minutes before the guard time arming is allowed
  std::int16_t Time_Zone_Id = 0;  // 0: the kernel's own
  std::uint16_t FlagCust = 0;  // bit 0 enters the client mask
  std::int32_t IdScheme = 0;

  std::string GetCustName() const { return fCustName.Get(); }
  void SetCustName(std::string_view Value) { fCustName.Set(Value); }
  std::string GetCustIndividualPassword() const { return fCustIndividualPassword.Get(); }
  void SetCustIndividualPassword(std::string_view Value) { fCustIndividualPassword.Set(Value); }
  std::string GetCustPrevPassword() const { return fCustPrevPassword.Get(); }
  void SetCustPrevPassword(std::string_view Value) { fCustPrevPassword.Set(Value); }
  std::string GetCustInfo() const { return fCustInfo.Get(); }
  void SetCustInfo(std::string_view Value) { fCustInfo.Set(Value); }
};

// A card in the store: valid until the cache is disposed (cards never move).
using PKrnCustRec = TKrnCustRec*;

#pragma pack(push, 1)

// The fixed-size form of the extension: the long texts are pointer slots written as 0.
struct TKrnCustRecExtFixed {
  std::int32_t ObjKeysNum;
  std::int32_t ObjPodezdNum;
  std::int32_t Officer;
  std::int32_t ObjOpen;
  TShortStr<10> fPODEZD;
  TShortStr<20> fPODEZDCOD;
  TShortStr<20> fHALLCOD;
  TShortStr<10> fFLOOR;
  TShortStr<10> fROOMS;
  TShortStr<10> fFRONT;
  TShortStr<10> fTOREC;
  TShortStr<10> fBACK;
  TShortStr<10> fWINDOWS;
  std::int32_t balkon;
  TDateTime InstallationDate;
  std::uint64_t ObjHardware;
  std::uint64_t Otkaz;
  std::uint64_t CustObjRoute;
  std::uint64_t CustDescription;
  std::int32_t BuildingType;
  std::int32_t RIP;
  std::int32_t PriborType;
  std::int32_t Montag;
  std::int32_t HardwareOwner;
  double HardwarePrice;
  TShortStr<15> fRequestNum;
  TDateTime RequestRegDate;
  TDateTime InspectionDate;
  TShortStr<15> fInDocNum;
  TShortStr<15> fRamka;
  TShortStr<15> fShtift;
  std::int32_t ID_ATS;
  std::int32_t ID_Cell;
  std::int16_t KTS;
  std::int16_t RecMode;
  TShortStr<25> fSPI_name;
  TShortStr<200> fother1;
  TShortStr<60> fother2;
  TShortStr<60> fother3;
  TShortStr<60> fother4;
  TShortStr<60> fother5;
  std::int32_t latitude;
  std::int32_t longitude;
  TShortStr<16> fCUSTKEYCASE;
  std::int32_t SupportFirm;
  std::int16_t radiusArriveGZ;
  std::int32_t ID_REACTION;
  std::int16_t IsSupportPause;
  TDateTime SupportPauseStartDate;
  TDateTime SupportPauseFinishDate;
};
static_assert(sizeof(TKrnCustRecExtFixed) == 823);
static_assert(offsetof(TKrnCustRecExtFixed, balkon) == 135);
static_assert(offsetof(TKrnCustRecExtFixed, ObjHardware) == 147);
static_assert(offsetof(TKrnCustRecExtFixed, BuildingType) == 179);
static_assert(offsetof(TKrnCustRecExtFixed, fRequestNum) == 207);
static_assert(offsetof(TKrnCustRecExtFixed, KTS) == 295);
static_assert(offsetof(TKrnCustRecExtFixed, fother1) == 325);
static_assert(offsetof(TKrnCustRecExtFixed, latitude) == 770);
static_assert(offsetof(TKrnCustRecExtFixed, ID_REACTION) == 801);

// The fixed-size form of a card, as the card dump writes it.
struct TKrnCustRecFixed {
  std::int32_t ID_CUST;
  std::int32_t ID_DOG;
  std::int32_t CustNum;
  std::int32_t CustZoneNum;
  std::int32_t CustClassId;
  std::int32_t CustCategoryId;
  std::int32_t ObjectCategoryId;
  std::int32_t CustTZId;
  std::int32_t CustTacticId;
  std::int16_t CustTimeForExit;
  std::int16_t CustTimeCallWait;
  std::int16_t TimeFailToAlarm;
  std::int16_t CustAlwaysGuarded;
  TShortStr<100> fCustName;
  TShortStr<20> fCustIndividualPassword;
  TShortStr<20> fCustPrevPassword;
  std::int32_t CustTechnicId;
  TShortStr<100> fCustInfo;
  std::int32_t CustStatus;
  std::int32_t CustStatusEx;
  std::int32_t PrevCustStatus;
  std::int32_t PrevCustStatusEx;
  TDateTime CustStatusUpdateDT;
  std::int32_t ObjId;
  std::int32_t RangeId;
  std::int32_t CustMode;
  std::int32_t ZoneId;
  std::int32_t CurrentXOid;
  std::uint32_t LastEventId;
  std::int32_t DeltaTime;
  std::int32_t Lastoperactionid;
  std::int32_t Group_Id;
  std::int32_t CustTZDisArm_Id;
  std::int32_t CustTZTrouble_Id;
  TDateTime LastCustUpdate;
  std::int16_t StateChangedFlag;
  std::int16_t isPaused;
  TDateTime PAUSESTARTDATE;
  TDateTime PAUSEFINISHDATE;
  std::int32_t LastCmdCode;
  std::int32_t LastCmdSentPCId;
  TDateTime LastCmdDateTime;
  TKrnCustRecExtFixed AnotherCust_Ext;
  std::uint8_t CustNotification;
  std::int16_t TimeGenAlarmNoArm;
  std::int16_t TimeGenAlarmNoDisArm;
  std::int16_t DeltaTimeArmNoTZ;
  std::int16_t Time_Zone_Id;
  std::uint16_t FlagCust;
  std::int32_t IdScheme;
};
static_assert(sizeof(TKrnCustRecFixed) == 1242);
static_assert(offsetof(TKrnCustRecFixed, fCustName) == 44);
static_assert(offsetof(TKrnCustRecFixed, CustTechnicId) == 187);
static_assert(offsetof(TKrnCustRecFixed, CustStatus) == 292);
static_assert(offsetof(TKrnCustRecFixed, CustStatusUpdateDT) == 308);
static_assert(offsetof(TKrnCustRecFixed, LastCustUpdate) == 360);
static_assert(offsetof(TKrnCustRecFixed, LastCmdDateTime) == 396);
static_assert(offsetof(TKrnCustRecFixed, AnotherCust_Ext) == 404);
static_assert(offsetof(TKrnCustRecFixed, CustNotification) == 1227);
static_assert(offsetof(TKrnCustRecFixed, FlagCust) == 1236);

#pragma pack(pop)

// The size of a card record as the cache reports it and the dumps write it.
inline constexpr std::int32_t kKrnCustRecSize = sizeof(TKrnCustRecFixed);

// The card's fixed-size form: every field in order, unused text bytes and the long-text
// slots zero, so two forms of equal cards are equal byte for byte.
void SaveCustRecFixed(const TKrnCustRec& Card, std::span<std::uint8_t, sizeof(TKrnCustRecFixed)> Bytes) noexcept;

}  // namespace qardoa::krn
