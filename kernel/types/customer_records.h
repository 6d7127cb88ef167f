// Customer records the kernel's threads exchange: the card form sent to workstations,
// extended card data, card list rows, state changes, phones, addresses, contract items,
// search results and card groups. Packed unless marked aligned; records holding text
// references or pointers live in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// A customer card as sent to workstations.
struct TCustRecord {
  std::int32_t ID_CUST = 0;
  std::int32_t custNum = 0;
  std::int32_t CUSTZONENUM = 0;
  std::int32_t custClassId = 0;
  std::int32_t custStatus = 0;
  std::int32_t custStatusEx = 0;
  TDateTime CUSTSTATUSUPDATEDT = 0;  // time of the last state change
  TShortStr<100> fcustName{};
  std::int32_t ObjCategoryId = 0;
  std::int32_t CUSTDELTA = 0;  // time offset of the card
  TLatLon LatLon{};  // degrees
  std::int32_t IdRange = 0;  // number range
  std::int32_t MaskCust = 0;
  std::int16_t radiusArriveGZ = 0;  // radius within which the crew counts as arrived
  std::int32_t ID_SUPPORTFIRM = 0;  // service company
  std::int32_t ID_TECHNIK = 0;
  std::int32_t ID_REACTION = 0;
  std::uint8_t CustNotification = 0;
  TShortStr<201> fcustInfo{};
  std::int32_t ID_SCHEME = 0;  // plan

  void SetcustName(std::string_view Value) { fcustName.Set(Value); }
  // Stores at most the first 100 characters, although the field holds 201.
  void SetcustInfo(std::string_view Value);
};
static_assert(sizeof(TCustRecord) == 386);
static_assert(offsetof(TCustRecord, fcustName) == 32);
static_assert(offsetof(TCustRecord, LatLon) == 141);
static_assert(offsetof(TCustRecord, radiusArriveGZ) == 165);
static_assert(offsetof(TCustRecord, CustNotification) == 179);
static_assert(offsetof(TCustRecord, fcustInfo) == 180);
static_assert(offsetof(TCustRecord, ID_SCHEME) == 382);

// The values of a cached card the form is made of.
struct TCustFormSource {
  std::int32_t Id = 0;
  std::int32_t Number = 0;
  std::int32_t ZoneNumber = 0;
  std::int32_t ClassId = 0;
  std::int32_t Status = 0;
  std::int32_t StatusEx = 0;
  TDateTime StatusUpdated = 0;
  std::string Name;
  std::string Info;
  std::int32_t CategoryId = 0;
  std::int32_t DeltaTime = 0;
  std::int32_t RangeId = 0;
  std::int32_t SupportFirmId = 0;
  std::int32_t TechnicianId = 0;
  std::int32_t ReactionId = 0;
  std::uint8_t Notification = 0;
  std::int32_t Flags = 0;  // guard-mode flags; bit 0x1000 enters the mask
  std::uint16_t FlagCust = 0;  // card flag word; bit 0 enters the mask
  std::int32_t SchemeId = 0;
  std::int16_t ArrivalRadius = 0;
  std::int32_t LatitudeMicro = 0;  // millionths of a degree
  std::int32_t LongitudeMicro = 0;
};

// The form of a card: zeroed, then filled, so two forms of one card are equal byte for
// byte.
TCustRecord MakeCustRecord(const TCustFormSource& Card);

// One row of a card list.
struct TCustsTableRec {
  std::int32_t id = 0;
  std::int32_t custNum = 0;
  std::int32_t zoneNum = 0;
  std::int32_t rangeId = 0;
  std::int32_t objId = 0;
  std::int32_t groupId = 0;
  TShortStr<100> fcustName{};
  TShortStr<32> fdogNum{};  // contract number
  std::int32_t objType = 0;
  std::int32_t smsNotify = 0;
};
static_assert(sizeof(TCustsTableRec) == 166);
static_assert(offsetof(TCustsTableRec, fdogNum) == 125);
static_assert(offsetof(TCustsTableRec, objType) == 158);

struct TKrnCustParamsRec {
  std::int32_t id = 0;
  std::int32_t custNum = 0;
  TShortStr<100> fcustName{};
  TShortStr<128> fCustAddress{};
};
static_assert(sizeof(TKrnCustParamsRec) == 238);
static_assert(offsetof(TKrnCustParamsRec, fCustAddress) == 109);

struct TCustStateRec {
  std::int32_t cust_id = 0;
  TDateTime ChangedAt = 0;
  std::int32_t CustState = 0;
  std::int32_t CustStateEx = 0;
};
static_assert(sizeof(TCustStateRec) == 20);

// The outcome of one card state change, before and after.
struct TKrnAnswerArr {
  std::int32_t cust_id = 0;
  std::int32_t OldStatus = 0;
  std::int32_t OldStatusEx = 0;
  TDateTime OldDateTime = 0;
  std::int32_t NewStatus = 0;
  std::int32_t NewStatusEx = 0;
  TDateTime NewDateTime = 0;
  std::int32_t ResultCode = 0;
  bool IsGood = false;  // the change succeeded
  bool IsBranch = false;  // the card is a branch card
};
static_assert(sizeof(TKrnAnswerArr) == 42);
static_assert(offsetof(TKrnAnswerArr, NewDateTime) == 28);
static_assert(offsetof(TKrnAnswerArr, IsGood) == 40);

struct TPhone {
  std::int32_t id = 0;
  std::int16_t OWNER_TYPE = 0;  // kind of owner
  std::int32_t ID_OWNER = 0;
  TShortStr<50> fphone{};
  std::int16_t PHONE_TYPE = 0;
  TShortStr<250> fcomment{};
  std::int32_t CODE = 0;
};
static_assert(sizeof(TPhone) == 318);
static_assert(offsetof(TPhone, fphone) == 10);
static_assert(offsetof(TPhone, fcomment) == 63);
static_assert(offsetof(TPhone, CODE) == 314);

struct TAddress {
  std::int32_t id_address = 0;
  std::int32_t id_street = 0;
  TShortStr<10> fhouse_num{};
  TShortStr<10> fbuilding{};
  TShortStr<10> fkorpus{};  // block
  TShortStr<10> fblock_section{};
  TShortStr<10> fflat_num{};
  std::int32_t id_settlement = 0;
};
static_assert(sizeof(TAddress) == 67);
static_assert(offsetof(TAddress, fflat_num) == 52);

// An address with the names of its street and settlement.
struct TAddress2 {
  TAddress addressInfo;
  TShortStr<200> flabel_street{};
  TShortStr<200> flabel_settlement{};
};
static_assert(sizeof(TAddress2) == 469);
static_assert(offsetof(TAddress2, flabel_settlement) == 268);

struct TInsuranceInfo {
  std::int32_t ID_INSURANCE = 0;
  std::int32_t ID_DOG = 0;  // contract
  TShortStr<100> fCOMP_NAME{};  // insurer
  TShortStr<20> fPOLICY_NUM{};
  TShortStr<21> fPOLICY_SER{};
  TDateTime INS_DATE = 0;
  double INS_SUM = 0;  // insured sum
};
static_assert(sizeof(TInsuranceInfo) == 168);
static_assert(offsetof(TInsuranceInfo, fPOLICY_SER) == 130);
static_assert(offsetof(TInsuranceInfo, INS_DATE) == 152);

// A card group: member cards under a base card.
struct TSCG {
  std::int32_t idGroup = 0;
  std::int32_t idBaseCust = 0;
  TShortStr<103> fLABEL_{};
};
static_assert(sizeof(TSCG) == 112);

// What one change to card groups does.
enum TSCGUpdateAction : std::int32_t {
  scgaDoNothing,
  scgaAddGroup,
  scgaDelGroup,
  scgaUpdGroupBC,  // new base card
  scgaUpdGroupLabel,
  scgaAddMember,
  scgaDelMember,
};

struct TSCG_UpdateInfo {
  std::int32_t scgAction = scgaDoNothing;  // a TSCGUpdateAction
  std::int32_t ID_GROUP = 0;
  std::int32_t ID_BASECUST = 0;
  std::int32_t ID_CUST = 0;  // member card
  TShortStr<100> fLABEL_{};

  std::string GetLABEL_() const { return fLABEL_.Get(); }
  void SetLABEL_(std::string_view Value) { fLABEL_.Set(Value); }
};
static_assert(sizeof(TSCG_UpdateInfo) == 117);

// A card seen by one client link.
struct TSCGRecord {
  std::uint64_t Link = 0;
  std::int32_t custID = 0;
};
static_assert(sizeof(TSCGRecord) == 12);

#pragma pack(pop)

// The extended data of a card as the monitoring company entered it. Aligned; the texts are
// owned by the record.
struct TkrnAnotherCustExt {
  std::int32_t ID_CUST = 0;
  std::int32_t OBJKEYSNUM = 0;  // number of keys
  std::int32_t OBJPODEZDNUM = 0;  // entrance number
  std::int32_t OFFICER = 0;
  std::int32_t OBJOPEN = 0;
  std::string PODEZD;  // entrance
  std::string PODEZDCOD;  // entrance door code
  std::string HALLCOD;
  std::string FLOOR;
  std::string ROOMS;
  std::string FRONT;
  std::string TOREC;  // end side
  std::string BACK;
  std::string windows;
  std::int32_t BALKON = 0;
  std::string BALKON_STR;
  TDateTime INSTALLATIONDATE = 0;
  std::string OBJHARDWARE;  // installed equipment
  std::string OTKAZ;  // refusal note
  std::string CUSTOBJROUTE;  // route to the object
  std::string CUSTDESCRIPTION;
  std::int32_t BUILDINGTYPE = 0;
  std::string BUILDING_STR;
  std::int32_t RIP = 0;
  std::int32_t PRIBORTYPE = 0;  // panel type
  std::int32_t MONTAG = 0;  // installer
  std::int32_t HARDWAREOWNER = 0;
  double HARDWAREPRICE = 0;
  std::string REQUESTNUM;
  TDateTime REQUESTREGDATE = 0;
  TDateTime INSPECTIONDATE = 0;
  std::string INDOCNUM;
  std::string RAMKA;  // frame note
  std::string SHTIFT;  // pin note
  std::int32_t ATS = 0;  // telephone exchange
  std::int32_t CELL = 0;
  bool KTS = false;  // panic button fitted
  std::string SPI_name;
  std::string OTHER1;
  std::string OTHER2;
  std::string OTHER3;
  std::string OTHER4;
  std::string OTHER5;
  std::int32_t SUPPORTFIRM = 0;  // service company
  std::int16_t radiusArriveGZ = 0;
  std::int32_t ID_REACTION = 0;
};

// Contract items. Aligned.
struct TInventory {
  std::int32_t id_inventory = 0;
  std::int32_t ID_DOG = 0;
  TShortStr<103> fitem_name{};
  double item_price = 0;
  std::int16_t item_date = 0;  // date code
};

struct TCellPrice {
  std::int32_t id_cell = 0;
  std::int64_t cell_price = 0;  // currency: the value times 10000
  TShortStr<15> fcell_Name{};
};

struct TCustHistory {
  std::int32_t maskAction = 0;
  TDateTime modifyDate = 0;
  std::int32_t compId = 0;  // workstation
  TShortStr<103> fcompName{};
  std::int32_t userId = 0;
  TShortStr<103> fuserName{};
  std::int32_t idAction = 0;
  std::int32_t idCust = 0;
};

// Search results.
struct TFoundRec {
  std::int32_t id = 0;
  std::int32_t zoneNum = 0;
  std::string* dogNum = nullptr;  // contract number
  std::string* custNum = nullptr;
  std::string* title = nullptr;
  std::string* comment = nullptr;
  std::string* custName = nullptr;
  std::string* address = nullptr;
  std::string* phone = nullptr;
  void* pAdditInfo = nullptr;  // further data
};

struct TExtSearchInfo {
  std::string* identificator = nullptr;
  std::string* HwType = nullptr;
  std::string* client = nullptr;
};

template <>
inline constexpr bool kPlainBytesRecord<TCustRecord> = true;
template <>
inline constexpr bool kPlainBytesRecord<TCustsTableRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TKrnCustParamsRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TCustStateRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TPhone> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAddress> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAddress2> = true;
template <>
inline constexpr bool kPlainBytesRecord<TInsuranceInfo> = true;
template <>
inline constexpr bool kPlainBytesRecord<TSCG> = true;
template <>
inline constexpr bool kPlainBytesRecord<TSCGRecord> = true;

}  // namespace qardoa::krn
