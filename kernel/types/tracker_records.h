// Records of trackers, on-board kits and GSM objects: the decoded tracker message, the
// message on its way through the GPS handler, tracker log entries and the older GPS event
// layouts, phone numbers and tracker ids with their index entries. All packed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/shared_types.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// A phone number: a short string of 15.
struct phonenum_t {
  TShortStr<15> fValue{};

  std::string GetValue() const { return fValue.Get(); }
  void SetValue(std::string_view Value) { fValue.Set(Value); }
};
static_assert(sizeof(phonenum_t) == 16);

struct TLatLon {
  double Lat = 0;
  double Lon = 0;
};
static_assert(sizeof(TLatLon) == 16);

// One decoded tracker message with the tracker's last known state.
struct TDATAMPOMessage {
  std::int32_t ObjSubtype = 0;  // device subtype
  gpsid_t GPSID{};  // tracker id
  std::uint8_t MSG_Number = 0;  // message number
  TShortStr<64> fMSG_Text{};  // message text
  double Latitude = 0;  // latitude, degrees
  double Longitude = 0;  // longitude, degrees
  char NS = 0;  // hemisphere letter of the latitude
  char WE = 0;  // hemisphere letter of the longitude
  TDateTime DT_LatLon = 0;  // time of the position fix
  std::uint8_t validity = 0;  // fix validity
  std::uint8_t SatCount = 0;  // satellites in view
  double HDOP = 0;  // horizontal dilution of precision
  double Height = 0;  // height
  char metric_system = 0;  // unit letter of the height
  TShortStr<62> fSensors{};  // sensor text
  TDateTime DT_MTU = 0;  // time reported by the unit
  double heading = 0;  // heading, degrees
  double speed = 0;  // speed
  bool Power = false;  // external power present
  std::int64_t STATES = 0;  // state bits
  std::int64_t PINCODE = 0;  // PIN of the message
  char TOM = 0;
  char TOH = 0;
  std::uint8_t ZN = 0;
  std::int32_t TK = 0;
  double traversed_path = 0;  // path counter
  TShortStr<32> fVERC{};  // version text
  TShortStr<32> fVERM{};  // second version text
  std::int32_t TEGW_NN = 0;
  TShortStr<32> fTEGW_BIT{};  // bit text of the TEGW values
  std::int32_t TEGW_v1 = 0;
  std::int32_t TEGW_v2 = 0;
  std::int32_t TEGW_v3 = 0;
  std::int32_t TEGW_v4 = 0;
  std::int32_t TEGW_v5 = 0;
  std::int32_t TEGW_v6 = 0;
  std::int32_t TEGW_v7 = 0;
  std::int32_t TEGW_v8 = 0;
  double TRAVERSED_PATHPO = 0;  // path counter
  double TRAVERSED_PATHYxol2 = 0;  // path counter of the on-board kit
  std::int32_t IdxLast = 0;  // index of the last entry
  std::int32_t PortId = 0;  // port id
  TDateTime dt = 0;  // time of receipt
  bool IsOurZone = false;  // the position lies in the station's zone
  TShortStr<32> fLastCommand{};  // last command text
  std::int32_t Alarm_CNT = 0;  // alarm counter
  std::int64_t INPSTATES = 0;  // input state bits
  std::int64_t OUTSTATES = 0;  // output state bits

  std::string GetMSG_Text() const { return fMSG_Text.Get(); }
  void SetMSG_Text(std::string_view Value) { fMSG_Text.Set(Value); }
  std::string GetSensors() const { return fSensors.Get(); }
  void SetSensors(std::string_view Value) { fSensors.Set(Value); }
  std::string GetVERC() const { return fVERC.Get(); }
  void SetVERC(std::string_view Value) { fVERC.Set(Value); }
  std::string GetVERM() const { return fVERM.Get(); }
  void SetVERM(std::string_view Value) { fVERM.Set(Value); }
  std::string GetTEGW_BIT() const { return fTEGW_BIT.Get(); }
  void SetTEGW_BIT(std::string_view Value) { fTEGW_BIT.Set(Value); }
  std::string GetLastCommand() const { return fLastCommand.Get(); }
  void SetLastCommand(std::string_view Value) { fLastCommand.Set(Value); }
  // The last command as one character: its first byte, 0 for an empty text.
  char GetLastCommandChar() const noexcept;
  // Stores C as the first byte; an empty text becomes one character long, a longer text
  // keeps its length.
  void SetLastCommandChar(char C) noexcept;
};
static_assert(sizeof(TDATAMPOMessage) == 476);
static_assert(offsetof(TDATAMPOMessage, ObjSubtype) == 0);
static_assert(offsetof(TDATAMPOMessage, GPSID) == 4);
static_assert(offsetof(TDATAMPOMessage, MSG_Number) == 25);
static_assert(offsetof(TDATAMPOMessage, fMSG_Text) == 26);
static_assert(offsetof(TDATAMPOMessage, Latitude) == 91);
static_assert(offsetof(TDATAMPOMessage, Longitude) == 99);
static_assert(offsetof(TDATAMPOMessage, NS) == 107);
static_assert(offsetof(TDATAMPOMessage, WE) == 108);
static_assert(offsetof(TDATAMPOMessage, DT_LatLon) == 109);
static_assert(offsetof(TDATAMPOMessage, validity) == 117);
static_assert(offsetof(TDATAMPOMessage, SatCount) == 118);
static_assert(offsetof(TDATAMPOMessage, HDOP) == 119);
static_assert(offsetof(TDATAMPOMessage, Height) == 127);
static_assert(offsetof(TDATAMPOMessage, metric_system) == 135);
static_assert(offsetof(TDATAMPOMessage, fSensors) == 136);
static_assert(offsetof(TDATAMPOMessage, DT_MTU) == 199);
static_assert(offsetof(TDATAMPOMessage, heading) == 207);
static_assert(offsetof(TDATAMPOMessage, speed) == 215);
static_assert(offsetof(TDATAMPOMessage, Power) == 223);
static_assert(offsetof(TDATAMPOMessage, STATES) == 224);
static_assert(offsetof(TDATAMPOMessage, PINCODE) == 232);
static_assert(offsetof(TDATAMPOMessage, TOM) == 240);
static_assert(offsetof(TDATAMPOMessage, TOH) == 241);
static_assert(offsetof(TDATAMPOMessage, ZN) == 242);
static_assert(offsetof(TDATAMPOMessage, TK) == 243);
static_assert(offsetof(TDATAMPOMessage, traversed_path) == 247);
static_assert(offsetof(TDATAMPOMessage, fVERC) == 255);
static_assert(offsetof(TDATAMPOMessage, fVERM) == 288);
static_assert(offsetof(TDATAMPOMessage, TEGW_NN) == 321);
static_assert(offsetof(TDATAMPOMessage, fTEGW_BIT) == 325);
static_assert(offsetof(TDATAMPOMessage, TEGW_v1) == 358);
static_assert(offsetof(TDATAMPOMessage, TEGW_v2) == 362);
static_assert(offsetof(TDATAMPOMessage, TEGW_v3) == 366);
static_assert(offsetof(TDATAMPOMessage, TEGW_v4) == 370);
static_assert(offsetof(TDATAMPOMessage, TEGW_v5) == 374);
static_assert(offsetof(TDATAMPOMessage, TEGW_v6) == 378);
static_assert(offsetof(TDATAMPOMessage, TEGW_v7) == 382);
static_assert(offsetof(TDATAMPOMessage, TEGW_v8) == 386);
static_assert(offsetof(TDATAMPOMessage, TRAVERSED_PATHPO) == 390);
static_assert(offsetof(TDATAMPOMessage, TRAVERSED_PATHYxol2) == 398);
static_assert(offsetof(TDATAMPOMessage, IdxLast) == 406);
static_assert(offsetof(TDATAMPOMessage, PortId) == 410);
static_assert(offsetof(TDATAMPOMessage, dt) == 414);
static_assert(offsetof(TDATAMPOMessage, IsOurZone) == 422);
static_assert(offsetof(TDATAMPOMessage, fLastCommand) == 423);
static_assert(offsetof(TDATAMPOMessage, Alarm_CNT) == 456);
static_assert(offsetof(TDATAMPOMessage, INPSTATES) == 460);
static_assert(offsetof(TDATAMPOMessage, OUTSTATES) == 468);

enum TGPSMessageType : std::uint8_t { gmtCSQ, gmtCMGS, gmtCMSError, gmtSMSTest, gmtSMS, gmtGPRS };

struct TGPSMessageDec {
  TGPSMessageType MsgType{};  // kind of message
  std::int32_t Id_Obj = 0;  // device id
  std::int32_t ID_Parent = 0;  // parent device id
  std::int32_t IdxLM = 0;  // index of the last message
  TDATAMPOMessage fdata{};  // the decoded message
  TShortStr<30> fPHONE{};  // sender phone
  std::int32_t ObjState = 0;  // device state
  std::int32_t ObjStateEx = 0;  // extended device state
  std::int32_t ObjStateHw = 0;  // hardware state
  std::int32_t tkstate = 0;  // state of the unit
  void* addr = nullptr;  // reference to the sender address
  std::uint16_t port = 0;  // sender port
  bool RepeatedMsg = false;  // the message repeats an earlier one
  std::int32_t EventCode = 0;  // event code
  std::string* fStates = nullptr;  // state text
  std::int32_t MsgId = 0;  // device message id
  std::int32_t EventClass = 0;  // event class
  std::int32_t MsgCode = 0;  // message code
  std::int32_t MHResult = 0;  // result of the message handling
  std::int32_t LoggedEventCount = 0;  // events logged for the message
  bool MustRepeat = false;  // the message must be handled again
  std::uint8_t src_msg = 0;  // source of the message

  std::string GetPHONE() const { return fPHONE.Get(); }
  void SetPHONE(std::string_view Value) { fPHONE.Set(Value); }
};
static_assert(sizeof(TGPSMessageDec) == 581);
static_assert(offsetof(TGPSMessageDec, MsgType) == 0);
static_assert(offsetof(TGPSMessageDec, Id_Obj) == 1);
static_assert(offsetof(TGPSMessageDec, ID_Parent) == 5);
static_assert(offsetof(TGPSMessageDec, IdxLM) == 9);
static_assert(offsetof(TGPSMessageDec, fdata) == 13);
static_assert(offsetof(TGPSMessageDec, fPHONE) == 489);
static_assert(offsetof(TGPSMessageDec, ObjState) == 520);
static_assert(offsetof(TGPSMessageDec, ObjStateEx) == 524);
static_assert(offsetof(TGPSMessageDec, ObjStateHw) == 528);
static_assert(offsetof(TGPSMessageDec, tkstate) == 532);
static_assert(offsetof(TGPSMessageDec, addr) == 536);
static_assert(offsetof(TGPSMessageDec, port) == 544);
static_assert(offsetof(TGPSMessageDec, RepeatedMsg) == 546);
static_assert(offsetof(TGPSMessageDec, EventCode) == 547);
static_assert(offsetof(TGPSMessageDec, fStates) == 551);
static_assert(offsetof(TGPSMessageDec, MsgId) == 559);
static_assert(offsetof(TGPSMessageDec, EventClass) == 563);
static_assert(offsetof(TGPSMessageDec, MsgCode) == 567);
static_assert(offsetof(TGPSMessageDec, MHResult) == 571);
static_assert(offsetof(TGPSMessageDec, LoggedEventCount) == 575);
static_assert(offsetof(TGPSMessageDec, MustRepeat) == 579);
static_assert(offsetof(TGPSMessageDec, src_msg) == 580);

struct TGPSEvDataNew3 {
  std::int32_t id = 0;  // entry id
  TShortStr<64> fCarid{};  // car (tracker) id
  TDateTime Date_Time = 0;  // time of the entry
  std::int32_t tkstate = 0;  // state of the unit
  std::int32_t MSG_Number = 0;  // message number
  TShortStr<32> fMSG_Text{};  // message text
  std::int32_t Latitude = 0;  // latitude
  std::int32_t Longitude = 0;  // longitude
  std::int16_t validity = 0;  // fix validity
  std::int16_t SatCount = 0;  // satellites
  std::int32_t Height = 0;  // height
  std::int32_t HDOP = 0;  // HDOP
  char metric_system = 0;  // unit letter
  std::int32_t DT_Mes_Send = 0;  // time the message was sent
  std::int32_t DT_Car = 0;  // time of the car
  std::int32_t Car_heading = 0;  // heading
  std::int32_t speed = 0;  // speed
  std::int32_t traversed_path = 0;  // path counter
  std::int32_t STATES = 0;  // state bits
  TShortStr<399> car_MESSAGE{};  // message of the car (at most 255 characters)

  std::string GetCarid() const { return fCarid.Get(); }
  void SetCarid(std::string_view Value) { fCarid.Set(Value); }
};
static_assert(sizeof(TGPSEvDataNew3) == 563);
static_assert(offsetof(TGPSEvDataNew3, id) == 0);
static_assert(offsetof(TGPSEvDataNew3, fCarid) == 4);
static_assert(offsetof(TGPSEvDataNew3, Date_Time) == 69);
static_assert(offsetof(TGPSEvDataNew3, tkstate) == 77);
static_assert(offsetof(TGPSEvDataNew3, MSG_Number) == 81);
static_assert(offsetof(TGPSEvDataNew3, fMSG_Text) == 85);
static_assert(offsetof(TGPSEvDataNew3, Latitude) == 118);
static_assert(offsetof(TGPSEvDataNew3, Longitude) == 122);
static_assert(offsetof(TGPSEvDataNew3, validity) == 126);
static_assert(offsetof(TGPSEvDataNew3, SatCount) == 128);
static_assert(offsetof(TGPSEvDataNew3, Height) == 130);
static_assert(offsetof(TGPSEvDataNew3, HDOP) == 134);
static_assert(offsetof(TGPSEvDataNew3, metric_system) == 138);
static_assert(offsetof(TGPSEvDataNew3, DT_Mes_Send) == 139);
static_assert(offsetof(TGPSEvDataNew3, DT_Car) == 143);
static_assert(offsetof(TGPSEvDataNew3, Car_heading) == 147);
static_assert(offsetof(TGPSEvDataNew3, speed) == 151);
static_assert(offsetof(TGPSEvDataNew3, traversed_path) == 155);
static_assert(offsetof(TGPSEvDataNew3, STATES) == 159);
static_assert(offsetof(TGPSEvDataNew3, car_MESSAGE) == 163);

struct TGPSEvData {
  std::int32_t id = 0;  // event id
  TShortStr<4> fCarid{};  // car id
  TDateTime Date_Time = 0;  // time
  double Lat = 0;  // latitude
  double Lon = 0;  // longitude
  double hspeed = 0;  // speed
  double heading = 0;  // heading
  std::int32_t tkstate = 0;  // state of the unit
  std::array<std::uint8_t, 2> fsource{};  // source letter
  std::array<std::uint8_t, 2> fage{};  // age letter
  std::int32_t path = 0;  // path counter
};
static_assert(sizeof(TGPSEvData) == 61);
static_assert(offsetof(TGPSEvData, id) == 0);
static_assert(offsetof(TGPSEvData, fCarid) == 4);
static_assert(offsetof(TGPSEvData, Date_Time) == 9);
static_assert(offsetof(TGPSEvData, Lat) == 17);
static_assert(offsetof(TGPSEvData, Lon) == 25);
static_assert(offsetof(TGPSEvData, hspeed) == 33);
static_assert(offsetof(TGPSEvData, heading) == 41);
static_assert(offsetof(TGPSEvData, tkstate) == 49);
static_assert(offsetof(TGPSEvData, fsource) == 53);
static_assert(offsetof(TGPSEvData, fage) == 55);
static_assert(offsetof(TGPSEvData, path) == 57);

struct TGPSEvDataNew {
  std::int32_t id = 0;
  TShortStr<64> fCarid{};
  TDateTime Date_Time = 0;
  double Lat = 0;
  double Lon = 0;
  double hspeed = 0;
  double heading = 0;
  std::int32_t tkstate = 0;
  std::array<std::uint8_t, 2> fsource{};
  std::array<std::uint8_t, 2> fage{};
  std::int32_t path = 0;
};
static_assert(sizeof(TGPSEvDataNew) == 121);
static_assert(offsetof(TGPSEvDataNew, fCarid) == 4);
static_assert(offsetof(TGPSEvDataNew, Date_Time) == 69);
static_assert(offsetof(TGPSEvDataNew, Lat) == 77);
static_assert(offsetof(TGPSEvDataNew, Lon) == 85);
static_assert(offsetof(TGPSEvDataNew, hspeed) == 93);
static_assert(offsetof(TGPSEvDataNew, heading) == 101);
static_assert(offsetof(TGPSEvDataNew, tkstate) == 109);
static_assert(offsetof(TGPSEvDataNew, fsource) == 113);
static_assert(offsetof(TGPSEvDataNew, fage) == 115);
static_assert(offsetof(TGPSEvDataNew, path) == 117);

struct TGPSEvDataNew2 {
  TGPSEvDataNew Base{};
  TShortStr<20> fStateTXT{};
};
static_assert(sizeof(TGPSEvDataNew2) == 142);
static_assert(offsetof(TGPSEvDataNew2, fStateTXT) == 121);

// A tracker of a car.
struct TGPSCustomDev {
  std::int32_t id = 0;  // device id
  std::int32_t CarCardId = 0;  // customer card of the car
  gpsid_t Carid{};  // tracker id
  std::int32_t type_ = 0;  // object type
  phonenum_t PHONE{};  // phone
  std::int16_t PIN = 0;  // PIN
};
static_assert(sizeof(TGPSCustomDev) == 51);
static_assert(offsetof(TGPSCustomDev, id) == 0);
static_assert(offsetof(TGPSCustomDev, CarCardId) == 4);
static_assert(offsetof(TGPSCustomDev, Carid) == 8);
static_assert(offsetof(TGPSCustomDev, type_) == 29);
static_assert(offsetof(TGPSCustomDev, PHONE) == 33);
static_assert(offsetof(TGPSCustomDev, PIN) == 49);

// A GSM object.
struct TGSMObjectDev {
  std::int32_t id = 0;
  phonenum_t PHONE{};
};
static_assert(sizeof(TGSMObjectDev) == 20);
static_assert(offsetof(TGSMObjectDev, PHONE) == 4);

// Index entry by phone.
struct TPhoneNumIdxRec {
  phonenum_t key{};
  std::int32_t value = 0;
};
static_assert(sizeof(TPhoneNumIdxRec) == 20);
static_assert(offsetof(TPhoneNumIdxRec, value) == 16);

// Index entry by tracker id.
struct TGPSIdIdxRec {
  gpsid_t key{};
  std::int32_t value = 0;
};
static_assert(sizeof(TGPSIdIdxRec) == 25);
static_assert(offsetof(TGPSIdIdxRec, value) == 21);

struct TGPSCustomDeviceInfo {
  std::int32_t tsGroupID = 0;
  TShortStr<23> fCALLGRP{};  // the call group
};
static_assert(sizeof(TGPSCustomDeviceInfo) == 28);
static_assert(offsetof(TGPSCustomDeviceInfo, fCALLGRP) == 4);

struct TGPSBaseDeviceInfo {
  TShortStr<50> fPHONE{};
};
static_assert(sizeof(TGPSBaseDeviceInfo) == 51);

// A sub-link of the mobile-object service.
struct TMpoSubLinkInfo {
  TShortStr<30> flabel_{};
  TShortStr<15> fIP{};
  bool IsActive = false;
};
static_assert(sizeof(TMpoSubLinkInfo) == 48);
static_assert(offsetof(TMpoSubLinkInfo, fIP) == 31);
static_assert(offsetof(TMpoSubLinkInfo, IsActive) == 47);

// One segment of a car path: two points and an alarm flag.
struct TPathLatLon {
  TLatLon LatLon{};
  TLatLon LatLon2{};
  bool Alarm = false;
};
static_assert(sizeof(TPathLatLon) == 33);
static_assert(offsetof(TPathLatLon, LatLon) == 0);
static_assert(offsetof(TPathLatLon, LatLon2) == 16);
static_assert(offsetof(TPathLatLon, Alarm) == 32);

#pragma pack(pop)

// The GPS event layouts go to files and answers as they stand.
template <>
inline constexpr bool kPlainBytesRecord<TGPSEvData> = true;
template <>
inline constexpr bool kPlainBytesRecord<TGPSEvDataNew> = true;
template <>
inline constexpr bool kPlainBytesRecord<TGPSEvDataNew2> = true;
template <>
inline constexpr bool kPlainBytesRecord<TGPSEvDataNew3> = true;

// The three state texts of an SMS-reporting tracker.
struct TGPSSMSStateEx {
  std::string OK;
  std::string Alarm;
  std::string Other;
};

}  // namespace qardoa::krn
