// Records of the kernel's active alarms and operator requests, their table indexes, the
// mobile-object alarms of trackers, alarm pots and the older alarm list forms. All packed;
// the alarm and request records travel to workstations byte for byte inside update
// packets (update_packets.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// One active alarm.
struct TKrnAlarmRec {
  std::int32_t objId = 0;  // node of the object in alarm
  std::int32_t custID = 0;  // customer card id
  TDateTime AlarmDate = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t AlarmStatus = 0;
  std::uint32_t Ev_ID = 0;  // event that raised it
  std::int32_t MsgId = 0;
  std::int32_t Id_Glass = 0;  // alarm pot
  std::int32_t operaction = 0;  // last operator action
  std::uint32_t OperAppLink = 0;  // client link of the operator working the alarm
  std::int32_t ShleifId = 0;  // loop node
  TDateTime EventsDate = 0;  // last event of the alarm
  std::int32_t custNum = 0;
  std::int32_t CUSTZONENUM = 0;
  TShortStr<160> fanAddress{};
  TShortStr<160> fObjDescr{};
  TShortStr<128> fStatus2{};
  TShortStr<64> fShleif{};
  TShortStr<64> fAddInfo{};
  TShortStr<64> fPSWRD{};
  bool Deleted = false;

  void SetanAddress(std::string_view Value) { fanAddress.Set(Value); }
  std::string GetObjDescr() const { return fObjDescr.Get(); }
  void SetObjDescr(std::string_view Value) { fObjDescr.Set(Value); }
  void SetStatus2(std::string_view Value) { fStatus2.Set(Value); }
  void SetShleif(std::string_view Value) { fShleif.Set(Value); }
  void SetAddInfo(std::string_view Value) { fAddInfo.Set(Value); }
  void SetPSWRD(std::string_view Value) { fPSWRD.Set(Value); }
};
static_assert(sizeof(TKrnAlarmRec) == 711);
static_assert(offsetof(TKrnAlarmRec, fanAddress) == 64);
static_assert(offsetof(TKrnAlarmRec, fStatus2) == 386);
static_assert(offsetof(TKrnAlarmRec, fPSWRD) == 645);
static_assert(offsetof(TKrnAlarmRec, Deleted) == 710);

// One operator request (a key holder's request of type 1).
struct TReqRecType1 {
  std::int32_t id = 0;
  std::int32_t ReqType = 0;
  std::int32_t objId = 0;
  std::int32_t custID = 0;
  std::int32_t XO_Id = 0;  // key holder
  std::int32_t ReqEvCode = 0;
  std::int64_t PIN = 0;  // key code or PIN
  TDateTime ReqDate = 0;
  std::int32_t ReqClass = 0;
  std::int32_t OperActionId = 0;
  std::int32_t InitialId = 0;  // first request of a chain
  std::int32_t Tag1 = 0;
  std::int32_t Tag2 = 0;
  std::int32_t custNum = 0;
  std::int32_t CUSTZONENUM = 0;
  TShortStr<80> fObjName{};
  TShortStr<120> fObjAddress{};
  TShortStr<80> fXO_Name{};
  TShortStr<120> fXO_PassInfo{};  // identity document text
  TShortStr<74> fXO_Job{};
  TShortStr<120> fAddInfo{};
  TShortStr<120> fReqStatus{};

  void SetObjName(std::string_view Value) { fObjName.Set(Value); }
  void SetObjAddress(std::string_view Value) { fObjAddress.Set(Value); }
  std::string GetXO_Name() const { return fXO_Name.Get(); }
  void SetXO_Name(std::string_view Value) { fXO_Name.Set(Value); }
  void SetXO_PassInfo(std::string_view Value) { fXO_PassInfo.Set(Value); }
  void SetXO_Job(std::string_view Value) { fXO_Job.Set(Value); }
  std::string GetAddInfo() const { return fAddInfo.Get(); }
  void SetAddInfo(std::string_view Value) { fAddInfo.Set(Value); }
  std::string GetReqStatus() const { return fReqStatus.Get(); }
  void SetReqStatus(std::string_view Value) { fReqStatus.Set(Value); }
};
static_assert(sizeof(TReqRecType1) == 789);
static_assert(offsetof(TReqRecType1, fObjName) == 68);
static_assert(offsetof(TReqRecType1, fXO_Job) == 472);
static_assert(offsetof(TReqRecType1, fReqStatus) == 668);

struct TDeletedReqRec {
  std::int32_t id = 0;
  std::int32_t ReqType = 0;
};
static_assert(sizeof(TDeletedReqRec) == 8);

// An alarm of a tracker in the mobile-object alarm table. An entry whose low half of
// OperActionId is kMpoRemovalMarker marks a removal in the queue.
struct TmpoAlarmRec {
  static constexpr std::uint16_t kMpoRemovalMarker = 0xAA63;

  std::uint32_t id = 0;
  std::int32_t Id_Glass = 0;
  std::int32_t objId = 0;
  TDateTime AlarmDate = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t AlarmStatus = 0;
  std::int32_t OperActionId = 0;
  TShortStr<64> fINFO{};

  std::string GetINFO() const { return fINFO.Get(); }
  void SetINFO(std::string_view Value) { fINFO.Set(Value); }
  bool IsRemovalMarker() const noexcept {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(OperActionId) & 0xFFFF) ==
           kMpoRemovalMarker;
  }
};
static_assert(sizeof(TmpoAlarmRec) == 97);
static_assert(offsetof(TmpoAlarmRec, OperActionId) == 28);

// A mobile-object alarm as it goes to workstations; a message carries a plain sequence of
// them, little-endian:
//   0 i32 id_obj, 4 f64 AlarmDate (local), 12 i32 AlarmFact, 16 i32 AlarmStatus,
//   20 i32 ID_Alarm, 24 i32 Id_Glass, 28 i32 operaction, 32 u32 OperAppLink (0),
//   36 f64 EventsDate (= AlarmDate), 44 u8 Deleted, 45 INFO (length byte + 64 bytes of the
//   kernel's code page, zero past the length).
struct TKrnMpoAlarmRec {
  std::int32_t id_obj = 0;
  TDateTime AlarmDate = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t AlarmStatus = 0;
  std::int32_t ID_Alarm = 0;
  std::int32_t Id_Glass = 0;
  std::int32_t operaction = 0;
  std::uint32_t OperAppLink = 0;  // 0 when sent
  TDateTime EventsDate = 0;
  bool Deleted = false;
  TShortStr<64> fINFO{};

  void SetINFO(std::string_view Value) { fINFO.Set(Value); }
};
static_assert(sizeof(TKrnMpoAlarmRec) == 110);
static_assert(offsetof(TKrnMpoAlarmRec, Deleted) == 44);

// The workstation form of a mobile-object alarm: a removal carries only the ids and
// Deleted; any other entry its times, codes and text.
TKrnMpoAlarmRec MpoAlarmToWire(const TmpoAlarmRec& Alarm);
inline constexpr std::size_t kMpoAlarmWireSize = sizeof(TKrnMpoAlarmRec);
using TMpoAlarmWireBytes = std::array<std::uint8_t, kMpoAlarmWireSize>;
// The bytes of MpoAlarmToWire's record.
TMpoAlarmWireBytes MpoAlarmWireBytes(const TmpoAlarmRec& Alarm);

struct TMpoAlarmStruct {
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t objId = 0;
  TDateTime TimeAlarm = 0;
  TDateTime Deleted = 0;  // time of removal; 0 while active
  std::int32_t OldId = 0;
  std::int32_t PultId = 0;  // central station
  TShortStr<64> fINFO{};
};
static_assert(sizeof(TMpoAlarmStruct) == 105);

// The full description of an alarm.
struct TAlarmFullInfoRecord3 {
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t custID = 0;
  std::int32_t objId = 0;
  std::int32_t SomeId = 0;
  std::int32_t PultId = 0;
  TDateTime AlarmDate = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t AlarmStatus = 0;
  std::int32_t MsgId = 0;
  std::int32_t ShleifId = 0;
  TDateTime EventsDate = 0;
  std::int32_t custNum = 0;
  TShortStr<160> fanAddress{};
  TShortStr<160> fObjectDescription{};
  TShortStr<128> fStatus2{};
  TShortStr<64> fShleif{};
  TShortStr<200> fAddInfo{};
  TShortStr<64> fPassword{};
};
static_assert(sizeof(TAlarmFullInfoRecord3) == 842);
static_assert(offsetof(TAlarmFullInfoRecord3, fAddInfo) == 576);

// An alarm with its texts in the older list form.
struct TAlarmStruct {
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t AlarmFact = 0;
  std::int32_t custNum = 0;
  std::int32_t CUSTZONENUM = 0;
  std::int32_t objId = 0;
  std::int32_t ShleifId = 0;
  TShortStr<100> fShleif{};
  TDateTime TimeAlarm = 0;
  TShortStr<100> fObjLabel{};
  TShortStr<100> fAdress{};
  TShortStr<200> fINFO{};
  TShortStr<200> fAddInfo{};
  TDateTime Deleted = 0;
  std::int32_t OldId = 0;
  std::int32_t custID = 0;
  std::int32_t ObjCatId = 0;
  std::int32_t PultId = 0;
  std::int32_t AlarmStatus = 0;
};
static_assert(sizeof(TAlarmStruct) == 769);
static_assert(offsetof(TAlarmStruct, Deleted) == 741);

struct TAlarmInfoRecord3 {
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t custID = 0;
  std::int32_t objId = 0;
  std::int32_t PultId = 0;
};
static_assert(sizeof(TAlarmInfoRecord3) == 20);
using TAlarmIdxRecord3 = TAlarmInfoRecord3;

struct TAlarmUpdateAttrRecord3 {
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t NewEvCode = 0;
  std::int32_t NewAttr = 0;
  std::int32_t PultId = 0;
};
static_assert(sizeof(TAlarmUpdateAttrRecord3) == 20);

struct TAlarmAttrUpdateListRec {
  std::int32_t NewAttr = 0;  // new display attributes
  std::int32_t NewEvCode = 0;
  std::uint32_t AlarmId = 0;
  std::int32_t RFU = 0;
};
static_assert(sizeof(TAlarmAttrUpdateListRec) == 16);

struct TAlarmAttrUpdateList {
  std::int32_t ListCount = 0;  // entries used
  std::array<std::uint8_t, 4096> IdList{};
};
static_assert(sizeof(TAlarmAttrUpdateList) == 4100);

// Index entries of the alarm table, keyed on their first field.
struct TAlarmObjIdxRec {
  std::int32_t objId = 0;
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t custID = 0;
};
struct TAlarmCustIdxRec {
  std::int32_t custID = 0;
  std::uint32_t AlarmId = 0;
  std::int32_t GlassId = 0;
  std::int32_t objId = 0;
};
struct TAlarmPotIdxRec {
  std::int32_t GlassId = 0;
  std::uint32_t AlarmId = 0;
  std::int32_t custID = 0;
  std::int32_t objId = 0;
};
static_assert(sizeof(TAlarmObjIdxRec) == 16 && sizeof(TAlarmCustIdxRec) == 16 &&
              sizeof(TAlarmPotIdxRec) == 16);

// An alarm pot: the group into which alarms are sorted for the operators.
struct TAlarmPotInfoRec {
  std::int32_t id = 0;
  std::int32_t GlassType = 0;
  TShortStr<100> fLABEL_{};
  std::int32_t GetAll = 0;  // the pot takes all alarms
  TShortStr<100> fFullLabel{};

  std::string GetLABEL_() const { return fLABEL_.Get(); }
  void SetLABEL_(std::string_view Value) { fLABEL_.Set(Value); }
  std::string GetFullLabel() const { return fFullLabel.Get(); }
  void SetFullLabel(std::string_view Value) { fFullLabel.Set(Value); }
};
static_assert(sizeof(TAlarmPotInfoRec) == 214);
static_assert(offsetof(TAlarmPotInfoRec, fFullLabel) == 113);

#pragma pack(pop)

// The steps an operator records on an alarm.
enum TWorkWithAlarmState : std::uint8_t {
  wwFixCallGZ,
  wwFixReportOVD,
  wwFixReportPC,
  wwFixArrivalGZ,
  wwFixInspectionResult,
  wwFixAlarmReason,
  wwFixResolution,
  wwFixRevelation,
  wwGuardDecision,
  wwChangeGlass,
  wwResetAlarm,
  wwFixReact,
};

template <>
inline constexpr bool kPlainBytesRecord<TReqRecType1> = true;
template <>
inline constexpr bool kPlainBytesRecord<TDeletedReqRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TmpoAlarmRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TMpoAlarmStruct> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmFullInfoRecord3> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmStruct> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmInfoRecord3> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmUpdateAttrRecord3> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmAttrUpdateListRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TAlarmPotInfoRec> = true;

}  // namespace qardoa::krn
