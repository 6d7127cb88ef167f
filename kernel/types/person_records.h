// Key holders (persons) with their keys and access rights, operators and the vehicles of
// the rapid-response crews, as the kernel's caches keep them and pass them between threads
// and to controllers. Packed, except TKeyForCustXO.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

struct TKrnPersonKey {
  std::int32_t Id_Person = 0;
  std::int32_t Id_Key = 0;
  std::int64_t PIN = 0;
  std::int16_t IsEmergencyKey = 0;
  std::int16_t Reader_type = 0;
  std::int32_t id_level = 0;
  TDateTime DeliveryDT = 0;
  TDateTime ValidStartDT = 0;
  TDateTime ValidStopDT = 0;
  bool isActive = false;
  std::int32_t Pass_type = 0;
  bool APB = false;
  std::int16_t PathControl = 0;
  std::int32_t Curr_Zone_id = 0;
  std::int32_t Curr_Reader_id = 0;
  TDateTime Curr_Zone_DT = 0;
  std::int32_t OWNER_TYPE = 0;
  std::int32_t KEY_TYPE = 0;
};
static_assert(sizeof(TKrnPersonKey) == 80);
static_assert(offsetof(TKrnPersonKey, isActive) == 48);
static_assert(offsetof(TKrnPersonKey, APB) == 53);
static_assert(offsetof(TKrnPersonKey, Curr_Zone_DT) == 64);

inline constexpr std::size_t kPersonKeySlots = 5;

struct TKrnPersonInfo {
  std::int32_t Id_Person = 0;
  std::int32_t keyscount = 0;  // keys used (0 to 5)
  std::array<TKrnPersonKey, kPersonKeySlots> keys{};
  TShortStr<10> fTABNUM{};
  TShortStr<50> fName1{};
  TShortStr<50> fName2{};
  TShortStr<100> fName3{};
  std::int16_t GENDER = 0;
  std::int32_t Dep = 0;
  std::int32_t JOB = 0;
  std::int32_t groupId = 0;
  bool IsDeleted = false;
  std::int32_t Photo_id = 0;
  TShortStr<150> fWORKPLACE{};

  std::string TABNUM() const { return fTABNUM.Get(); }
  void SetTABNUM(const std::string& V) { fTABNUM.Set(V); }
  std::string Name1() const { return fName1.Get(); }
  void SetName1(const std::string& V) { fName1.Set(V); }
  std::string Name2() const { return fName2.Get(); }
  void SetName2(const std::string& V) { fName2.Set(V); }
  std::string Name3() const { return fName3.Get(); }
  void SetName3(const std::string& V) { fName3.Set(V); }
  std::string WORKPLACE() const { return fWORKPLACE.Get(); }
  void SetWORKPLACE(const std::string& V) { fWORKPLACE.Set(V); }
};
static_assert(sizeof(TKrnPersonInfo) == 792);
static_assert(offsetof(TKrnPersonInfo, fTABNUM) == 408);
static_assert(offsetof(TKrnPersonInfo, fName3) == 521);
static_assert(offsetof(TKrnPersonInfo, GENDER) == 622);
static_assert(offsetof(TKrnPersonInfo, IsDeleted) == 636);
static_assert(offsetof(TKrnPersonInfo, fWORKPLACE) == 641);

struct TKrnPersonInfoSmall {
  std::int32_t Id_Person = 0;
  TShortStr<10> fTABNUM{};
  TShortStr<35> fName1{};
  TShortStr<35> fName2{};
  TShortStr<35> fName3{};
  std::int32_t Dep = 0;
  std::int32_t JOB = 0;
};
static_assert(sizeof(TKrnPersonInfoSmall) == 131);

struct TKrnCardsKeys2 {
  std::int32_t id_card = 0;
  std::int32_t Id_Key = 0;
  std::int64_t PIN = 0;
  std::int16_t Reader_type = 0;
  std::int32_t id_level = 0;
  TDateTime DeliveryDT = 0;
  TDateTime ValidStartDT = 0;
  TDateTime ValidStopDT = 0;
  std::int32_t isActive = 0;
  std::int32_t Pass_type = 0;
  std::int16_t APB = 0;
  std::int16_t PathControl = 0;
  std::int32_t Curr_Zone_id = 0;
  std::int32_t Curr_Reader_id = 0;
  TDateTime Curr_Zone_DT = 0;
};
static_assert(sizeof(TKrnCardsKeys2) == 74);
static_assert(offsetof(TKrnCardsKeys2, isActive) == 46);
static_assert(offsetof(TKrnCardsKeys2, Curr_Zone_DT) == 66);

inline constexpr std::size_t kCardPhotoBytes = 16384;

struct TKrnCardInfo2 {
  std::int32_t id_card = 0;
  std::int32_t keyscount = 0;
  std::array<TKrnCardsKeys2, kPersonKeySlots> keys{};
  TShortStr<10> fTABNUM{};
  TShortStr<35> fName1{};
  TShortStr<35> fName2{};
  TShortStr<35> fName3{};
  std::int16_t GENDER = 0;
  std::int32_t Dep = 0;
  std::int32_t JOB = 0;
  bool IsDeleted = false;
  std::uint16_t photosize = 0;  // bytes used in photo
  std::array<std::uint8_t, kCardPhotoBytes> photo{};
};
static_assert(sizeof(TKrnCardInfo2) == 16894);
static_assert(offsetof(TKrnCardInfo2, fTABNUM) == 378);
static_assert(offsetof(TKrnCardInfo2, GENDER) == 497);
static_assert(offsetof(TKrnCardInfo2, photosize) == 508);
static_assert(offsetof(TKrnCardInfo2, photo) == 510);

enum TKrnKeysUploaderCommand : std::uint8_t { kucAddKeyByLevelId, kucDelKeyByLevelId };

struct TKrnKeysUploaderEvent {
  TKrnKeysUploaderCommand Command = kucAddKeyByLevelId;
  std::int64_t XoKey = 0;
  std::int32_t id_level = 0;
  std::int32_t Id_Dev = 0;
  TDateTime ValidityStartDT = 0;
  TDateTime ValidityEndDT = 0;
  std::int32_t PassType = 0;
};
static_assert(sizeof(TKrnKeysUploaderEvent) == 37);
static_assert(offsetof(TKrnKeysUploaderEvent, PassType) == 33);

struct TXOZoneKeyParams {
  std::int32_t IdXO = 0;
  std::int32_t IdZone = 0;
  std::int32_t XOnum = 0;
  std::int32_t KeyType = 0;
  std::int64_t PIN = 0;
};
static_assert(sizeof(TXOZoneKeyParams) == 24);

struct TXOInfo {
  std::int32_t ID_XO = 0;
  TShortStr<50> fname{};
  TShortStr<50> fPATRONYMIC{};
  TShortStr<100> fSURNAME{};
  TShortStr<150> fWORKPLACE{};
  TShortStr<10> fCERTIFICATESERIES{};
  TShortStr<10> fCERTIFICATENUM{};
  TDateTime CERTIFICATESTART = 0;
  std::int32_t CERTIFICATEAGENCY = 0;
  TShortStr<200> fLabel_CERTIFICATEAGENCY{};
  std::int32_t FOTO_ID = 0;
  TShortStr<100> fcomment{};
  std::int32_t GENDER = 0;
  TDateTime BIRTHDATE = 0;
  std::int32_t DEPARTMENT = 0;
  std::int32_t JOB = 0;
  std::int32_t groupId = 0;
  TShortStr<10> fTABNUM{};
  TShortStr<100> fEMAIL{};
};
static_assert(sizeof(TXOInfo) == 834);
static_assert(offsetof(TXOInfo, CERTIFICATESTART) == 380);
static_assert(offsetof(TXOInfo, fLabel_CERTIFICATEAGENCY) == 392);
static_assert(offsetof(TXOInfo, GENDER) == 698);
static_assert(offsetof(TXOInfo, fEMAIL) == 733);

struct TOperatorTableRec {
  std::int32_t ID_XO = 0;
  std::int32_t GROUP_ID = 0;
  TShortStr<60> fUSER_NAME{};
  TShortStr<50> fname{};
  TShortStr<50> fPATRONYMIC{};
  TShortStr<100> fSURNAME{};
};
static_assert(sizeof(TOperatorTableRec) == 272);

struct TPersPL {
  std::int32_t Id_Person = 0;
  std::int32_t Curr_Az_Id = 0;  // access zone the person is in
  TDateTime Curr_Az_Dt = 0;     // when the person entered it
};
static_assert(sizeof(TPersPL) == 16);

struct TPersPL2 {
  std::int32_t Id_Person = 0;
  std::int32_t XO_NUM = 0;
  std::int32_t WhoIsXO = 0;
};
static_assert(sizeof(TPersPL2) == 12);

struct TZxk {
  std::int32_t Id_Zone = 0;
  std::int32_t Id_Key = 0;
  std::int32_t id_key2 = 0;
};
static_assert(sizeof(TZxk) == 12);

struct TKrnCarRec {
  std::int32_t ID_CAR = 0;
  std::int32_t ID_MODEL = 0;
  std::int32_t ID_COLOR = 0;
  TShortStr<20> fSTATE_NUM{};
  TShortStr<50> fENGINE_NUM{};
  TShortStr<50> fFRAME_NUM{};
  TShortStr<50> fSHASSI_NUM{};
  std::int32_t ID_OWNER_XO = 0;
  TShortStr<50> fVIN{};
  std::int32_t ID_TS_TYPE = 0;
  TShortStr<4> fTS_CATEGORY{};
  TShortStr<4> fYEAR{};
  TShortStr<20> fPASSPORT{};
  TShortStr<20> fCERT_NUM{};
  std::int32_t id_obj = 0;  // node id of the tracker
  TShortStr<150> fADD_INFO{};
  std::int32_t ID_PHOTO = 0;
  TShortStr<50> fOWNER{};
  TShortStr<100> fMODEL_LABEL{};
  TShortStr<100> fCOLOR_LABEL{};
  TShortStr<100> fTS_TYPE_LABEL{};
  std::int16_t IS_PERSONAL = 0;

  std::string STATE_NUM() const { return fSTATE_NUM.Get(); }
  void SetSTATE_NUM(const std::string& V) { fSTATE_NUM.Set(V); }
  std::string ENGINE_NUM() const { return fENGINE_NUM.Get(); }
  void SetENGINE_NUM(const std::string& V) { fENGINE_NUM.Set(V); }
  std::string FRAME_NUM() const { return fFRAME_NUM.Get(); }
  void SetFRAME_NUM(const std::string& V) { fFRAME_NUM.Set(V); }
  std::string SHASSI_NUM() const { return fSHASSI_NUM.Get(); }
  void SetSHASSI_NUM(const std::string& V) { fSHASSI_NUM.Set(V); }
  std::string VIN() const { return fVIN.Get(); }
  void SetVIN(const std::string& V) { fVIN.Set(V); }
  std::string TS_CATEGORY() const { return fTS_CATEGORY.Get(); }
  void SetTS_CATEGORY(const std::string& V) { fTS_CATEGORY.Set(V); }
  std::string YEAR() const { return fYEAR.Get(); }
  void SetYEAR(const std::string& V) { fYEAR.Set(V); }
  std::string PASSPORT() const { return fPASSPORT.Get(); }
  void SetPASSPORT(const std::string& V) { fPASSPORT.Set(V); }
  std::string CERT_NUM() const { return fCERT_NUM.Get(); }
  void SetCERT_NUM(const std::string& V) { fCERT_NUM.Set(V); }
  void SetADD_INFO(const std::string& V) { fADD_INFO.Set(V); }
  std::string OWNER() const { return fOWNER.Get(); }
  void SetOWNER(const std::string& V) { fOWNER.Set(V); }
  std::string MODEL_LABEL() const { return fMODEL_LABEL.Get(); }
  void SetMODEL_LABEL(const std::string& V) { fMODEL_LABEL.Set(V); }
  std::string COLOR_LABEL() const { return fCOLOR_LABEL.Get(); }
  void SetCOLOR_LABEL(const std::string& V) { fCOLOR_LABEL.Set(V); }
  std::string TS_TYPE_LABEL() const { return fTS_TYPE_LABEL.Get(); }
  void SetTS_TYPE_LABEL(const std::string& V) { fTS_TYPE_LABEL.Set(V); }
};
static_assert(sizeof(TKrnCarRec) == 812);
static_assert(offsetof(TKrnCarRec, fVIN) == 190);
static_assert(offsetof(TKrnCarRec, fYEAR) == 250);
static_assert(offsetof(TKrnCarRec, fADD_INFO) == 301);
static_assert(offsetof(TKrnCarRec, fTS_TYPE_LABEL) == 709);
static_assert(offsetof(TKrnCarRec, IS_PERSONAL) == 810);

#pragma pack(pop)

// The keys of a key holder on a customer card (natural alignment).
struct TKeyForCustXO {
  std::int32_t id_key1 = 0;
  std::int32_t id_key2 = 0;
  std::int64_t PIN1 = 0;
  std::int64_t PIN2 = 0;
  std::int16_t IsEmergencyKey = 0;
  std::int32_t rights = 0;
  std::int32_t keyType = 0;
  std::int32_t XOID = 0;
  std::int32_t locId1 = 0;
  std::int32_t locId2 = 0;
};

}  // namespace qardoa::krn
