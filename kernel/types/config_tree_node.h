// The node of the kernel's configuration tree with the device settings every node carries,
// and the settings records nested in them. Packed; the pointers in them make every one an
// in-memory record. Variant layouts overlay the same bytes: which is in force follows from
// the node's object type, nothing in the bytes says so. Read packed fields by value: a
// reference bound to one may be misaligned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/base/date_time.h"
#include "kernel/types/device_records.h"
#include "kernel/types/shared_types.h"
#include "kernel/types/short_string.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// A GPRS connection profile.

struct TKrnGprsConnParams {
  std::int32_t ID_Opsos = 0;  // mobile operator id
  TShortStr<40> fAPN_Server{};  // APN
  TShortStr<20> fAPN_UserLogin{};  // APN user
  TShortStr<20> fAPN_UserPassw{};  // APN password
  TShortStr<40> fqrd_SRV_Server{};  // server address the unit connects to
  TShortStr<10> fqrd_SRV_Port{};  // server port as text

  std::string GetAPN_Server() const { return fAPN_Server.Get(); }
  void SetAPN_Server(std::string_view Value) { fAPN_Server.Set(Value); }
  std::string GetAPN_UserLogin() const { return fAPN_UserLogin.Get(); }
  void SetAPN_UserLogin(std::string_view Value) { fAPN_UserLogin.Set(Value); }
  std::string GetAPN_UserPassw() const { return fAPN_UserPassw.Get(); }
  void SetAPN_UserPassw(std::string_view Value) { fAPN_UserPassw.Set(Value); }
  std::string Getqrd_SRV_Server() const { return fqrd_SRV_Server.Get(); }
  void Setqrd_SRV_Server(std::string_view Value) { fqrd_SRV_Server.Set(Value); }
  std::string Getqrd_SRV_Port() const { return fqrd_SRV_Port.Get(); }
  void Setqrd_SRV_Port(std::string_view Value) { fqrd_SRV_Port.Set(Value); }
};
static_assert(sizeof(TKrnGprsConnParams) == 139);
static_assert(offsetof(TKrnGprsConnParams, ID_Opsos) == 0);
static_assert(offsetof(TKrnGprsConnParams, fAPN_Server) == 4);
static_assert(offsetof(TKrnGprsConnParams, fAPN_UserLogin) == 45);
static_assert(offsetof(TKrnGprsConnParams, fAPN_UserPassw) == 66);
static_assert(offsetof(TKrnGprsConnParams, fqrd_SRV_Server) == 87);
static_assert(offsetof(TKrnGprsConnParams, fqrd_SRV_Port) == 128);

// Serial-port settings of a GPS base receiver.

struct TKrnGPSCustomDevSetting {
  std::int16_t comport = 0;  // serial port number
  std::int16_t PARITY = 0;  // parity
  std::int16_t BAUDRATE = 0;  // baud rate
  std::int16_t DATABITS = 0;  // data bits
  std::int16_t STOPBITS = 0;  // stop bits
  std::int16_t FLOWCONTROL = 0;  // flow control
  std::int16_t DTR = 0;  // DTR line mode
  std::int16_t RTS = 0;  // RTS line mode
  std::int32_t SOFTWARETR = 0;  // software flow control on send
  std::int32_t SOFTWARERCV = 0;  // software flow control on receive
  std::int32_t XONCHAR = 0;  // XON character
  std::int32_t XOFFCHAR = 0;  // XOFF character
  std::int32_t DATATYPE = 0;  // data format
  std::int32_t Mode = 0;  // working mode
  double LoopForRequest = 0;  // polling period
  TShortStr<10> fREGION_NUMBER{};  // region number

  std::string GetREGION_NUMBER() const { return fREGION_NUMBER.Get(); }
  void SetREGION_NUMBER(std::string_view Value) { fREGION_NUMBER.Set(Value); }
};
static_assert(sizeof(TKrnGPSCustomDevSetting) == 59);
static_assert(offsetof(TKrnGPSCustomDevSetting, comport) == 0);
static_assert(offsetof(TKrnGPSCustomDevSetting, PARITY) == 2);
static_assert(offsetof(TKrnGPSCustomDevSetting, BAUDRATE) == 4);
static_assert(offsetof(TKrnGPSCustomDevSetting, DATABITS) == 6);
static_assert(offsetof(TKrnGPSCustomDevSetting, STOPBITS) == 8);
static_assert(offsetof(TKrnGPSCustomDevSetting, FLOWCONTROL) == 10);
static_assert(offsetof(TKrnGPSCustomDevSetting, DTR) == 12);
static_assert(offsetof(TKrnGPSCustomDevSetting, RTS) == 14);
static_assert(offsetof(TKrnGPSCustomDevSetting, SOFTWARETR) == 16);
static_assert(offsetof(TKrnGPSCustomDevSetting, SOFTWARERCV) == 20);
static_assert(offsetof(TKrnGPSCustomDevSetting, XONCHAR) == 24);
static_assert(offsetof(TKrnGPSCustomDevSetting, XOFFCHAR) == 28);
static_assert(offsetof(TKrnGPSCustomDevSetting, DATATYPE) == 32);
static_assert(offsetof(TKrnGPSCustomDevSetting, Mode) == 36);
static_assert(offsetof(TKrnGPSCustomDevSetting, LoopForRequest) == 40);
static_assert(offsetof(TKrnGPSCustomDevSetting, fREGION_NUMBER) == 48);

// A stored SIM balance of a device.

struct TKrnObjectRomBalanceRec {
  std::uint8_t typeOP;  // operator / kind code of the balance
  std::int32_t balance;  // balance
  std::int32_t limit;  // lower limit
  std::uint8_t useLimit;  // limit in use (0 or 1)
  TDateTime dtUTC;  // time of the balance value (UTC)
  std::int16_t dtOffset;  // local-time offset
};
static_assert(sizeof(TKrnObjectRomBalanceRec) == 20);
static_assert(offsetof(TKrnObjectRomBalanceRec, typeOP) == 0);
static_assert(offsetof(TKrnObjectRomBalanceRec, balance) == 1);
static_assert(offsetof(TKrnObjectRomBalanceRec, limit) == 5);
static_assert(offsetof(TKrnObjectRomBalanceRec, useLimit) == 9);
static_assert(offsetof(TKrnObjectRomBalanceRec, dtUTC) == 10);
static_assert(offsetof(TKrnObjectRomBalanceRec, dtOffset) == 18);

// A stored battery value of a device.

struct TKrnObjectRomBattery {
  std::uint16_t typeVal;  // value kind (1 once a value was stored)
  std::int32_t Value;  // battery value
  std::int32_t loLimit;  // lower limit
  std::int32_t hiLimit;  // upper limit
  TDateTime dtUTC;  // time of the value (UTC)
  std::int16_t dtOffset;  // local-time offset
};
static_assert(sizeof(TKrnObjectRomBattery) == 24);
static_assert(offsetof(TKrnObjectRomBattery, typeVal) == 0);
static_assert(offsetof(TKrnObjectRomBattery, Value) == 2);
static_assert(offsetof(TKrnObjectRomBattery, loLimit) == 6);
static_assert(offsetof(TKrnObjectRomBattery, hiLimit) == 10);
static_assert(offsetof(TKrnObjectRomBattery, dtUTC) == 14);
static_assert(offsetof(TKrnObjectRomBattery, dtOffset) == 22);

// One stored device value in transit.

struct TKrnObjectRomRec {
  std::int16_t typeROM = 0;  // stored value kind
  std::int32_t data = 0;  // value
  TDateTime dtUTC = 0;  // time of the value (UTC)
  std::int16_t dtOffset = 0;  // local-time offset of that moment
};
static_assert(sizeof(TKrnObjectRomRec) == 16);
static_assert(offsetof(TKrnObjectRomRec, typeROM) == 0);
static_assert(offsetof(TKrnObjectRomRec, data) == 2);
static_assert(offsetof(TKrnObjectRomRec, dtUTC) == 6);
static_assert(offsetof(TKrnObjectRomRec, dtOffset) == 14);

struct TKrnGPSSensorSettingName32 {
  TShortStr<32> fValue;

  std::string GetValue() const { return fValue.Get(); }
  void SetValue(std::string_view Value) { fValue.Set(Value); }
};
static_assert(sizeof(TKrnGPSSensorSettingName32) == 33);

struct TKrnGPSSensorSettingMSG20 {
  TShortStr<20> fValue;

  std::string GetValue() const { return fValue.Get(); }
  void SetValue(std::string_view Value) { fValue.Set(Value); }
};
static_assert(sizeof(TKrnGPSSensorSettingMSG20) == 21);

// A tracker sensor.
struct TKrnGPSSensorSettingLayoutA {
  TKrnGPSSensorSettingName32 name;  // sensor name
  TKrnGPSSensorSettingMSG20 MSG_VALID;  // text for the valid value
  TKrnGPSSensorSettingMSG20 MSG_INVALID;  // text for the invalid value
  TKrnGPSSensorSettingMSG20 MSG_FAIL;  // text for a failure
  std::int32_t VALID_VALUE;  // the value counted as valid
  std::int32_t HwType;  // hardware type of the sensor
  bool DoAlarmByDamage;  // a failure raises an alarm
  std::int32_t SETTINGS;  // setting bits
  bool IsAlwaysGuarded;  // guarded at all times
};
static_assert(sizeof(TKrnGPSSensorSettingLayoutA) == 110);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, name) == 0);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, MSG_VALID) == 33);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, MSG_INVALID) == 54);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, MSG_FAIL) == 75);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, VALID_VALUE) == 96);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, HwType) == 100);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, DoAlarmByDamage) == 104);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, SETTINGS) == 105);
static_assert(offsetof(TKrnGPSSensorSettingLayoutA, IsAlwaysGuarded) == 109);

// The values a device reports and the kernel stores for it.
struct TKrnGPSSensorSettingLayoutB {
  std::array<TKrnObjectRomBalanceRec, 2> arrObjectRom_Balance;  // two SIM balance values
  TKrnObjectRomBattery ObjectRom_Battery;  // battery value
  std::array<std::uint8_t, 44> arrReserv;  // reserved
  std::uint16_t byteReserv;  // reserved
};
static_assert(sizeof(TKrnGPSSensorSettingLayoutB) == 110);
static_assert(offsetof(TKrnGPSSensorSettingLayoutB, arrObjectRom_Balance) == 0);
static_assert(offsetof(TKrnGPSSensorSettingLayoutB, ObjectRom_Battery) == 40);
static_assert(offsetof(TKrnGPSSensorSettingLayoutB, arrReserv) == 64);
static_assert(offsetof(TKrnGPSSensorSettingLayoutB, byteReserv) == 108);

// A tracker sensor setting, or in its place the stored device values.
struct TKrnGPSSensorSetting {
  union {
    TKrnGPSSensorSettingLayoutA LayoutA{};
    TKrnGPSSensorSettingLayoutB LayoutB;
  };

  std::int32_t GetVALID_VALUE() const noexcept { return LayoutA.VALID_VALUE; }
};
static_assert(sizeof(TKrnGPSSensorSetting) == 110);

// Access-control controller settings: the byte at offset n (0..18) is controller parameter
// n, Net_Mode parameter 22 and Yellow_Timeout parameter 23.

struct TKrnSKDControllerSettings {
  std::uint8_t Ack_TimeOut = 0;
  std::uint8_t Sensor1_TimeOut = 0;
  std::uint8_t Sensor2_TimeOut = 0;
  std::uint8_t Key_TimeOut = 0;
  std::uint8_t Open_Door_TimeOut = 0;
  std::uint8_t Close_Door_TimeOut = 0;
  std::uint8_t Message_Break_TimeOut = 0;
  std::uint8_t Signal_Length = 0;
  std::uint8_t Process_Query_Mode = 0;
  std::uint8_t Object_Type = 0;
  std::uint8_t Key_Type = 0;
  std::uint8_t Network_TimeOut = 0;
  std::uint8_t Turniket_Error_TimeOut = 0;
  std::uint8_t BarrierSensorTimeOut1 = 0;
  std::uint8_t BarrierSensorTimeOut2 = 0;
  std::uint8_t Key_Length = 0;
  std::uint8_t ManualModeTimeOut = 0;
  std::uint8_t AccessDenideTimeOut = 0;
  std::uint8_t SecondKeyTimeOut = 0;
  std::uint8_t Net_Mode = 0;  // parameter 22: channel (Ethernet or RS-485)
  std::uint8_t Yellow_Timeout = 0;  // parameter 23: length of the yellow light signal
  bool IsReader = false;  // the node is a reader
  std::int16_t PassSingleCards = 0;  // single-pass card mode
  std::int32_t ManagementSkdObj = 0;  // id of the access-control object that manages this one
};
static_assert(sizeof(TKrnSKDControllerSettings) == 28);
static_assert(offsetof(TKrnSKDControllerSettings, Ack_TimeOut) == 0);
static_assert(offsetof(TKrnSKDControllerSettings, Sensor1_TimeOut) == 1);
static_assert(offsetof(TKrnSKDControllerSettings, Sensor2_TimeOut) == 2);
static_assert(offsetof(TKrnSKDControllerSettings, Key_TimeOut) == 3);
static_assert(offsetof(TKrnSKDControllerSettings, Open_Door_TimeOut) == 4);
static_assert(offsetof(TKrnSKDControllerSettings, Close_Door_TimeOut) == 5);
static_assert(offsetof(TKrnSKDControllerSettings, Message_Break_TimeOut) == 6);
static_assert(offsetof(TKrnSKDControllerSettings, Signal_Length) == 7);
static_assert(offsetof(TKrnSKDControllerSettings, Process_Query_Mode) == 8);
static_assert(offsetof(TKrnSKDControllerSettings, Object_Type) == 9);
static_assert(offsetof(TKrnSKDControllerSettings, Key_Type) == 10);
static_assert(offsetof(TKrnSKDControllerSettings, Network_TimeOut) == 11);
static_assert(offsetof(TKrnSKDControllerSettings, Turniket_Error_TimeOut) == 12);
static_assert(offsetof(TKrnSKDControllerSettings, BarrierSensorTimeOut1) == 13);
static_assert(offsetof(TKrnSKDControllerSettings, BarrierSensorTimeOut2) == 14);
static_assert(offsetof(TKrnSKDControllerSettings, Key_Length) == 15);
static_assert(offsetof(TKrnSKDControllerSettings, ManualModeTimeOut) == 16);
static_assert(offsetof(TKrnSKDControllerSettings, AccessDenideTimeOut) == 17);
static_assert(offsetof(TKrnSKDControllerSettings, SecondKeyTimeOut) == 18);
static_assert(offsetof(TKrnSKDControllerSettings, Net_Mode) == 19);
static_assert(offsetof(TKrnSKDControllerSettings, Yellow_Timeout) == 20);
static_assert(offsetof(TKrnSKDControllerSettings, IsReader) == 21);
static_assert(offsetof(TKrnSKDControllerSettings, PassSingleCards) == 22);
static_assert(offsetof(TKrnSKDControllerSettings, ManagementSkdObj) == 24);

// Telephone-line communicator settings.

struct TKrnCICommSettings {
  TShortStr<16> fPhoneNumber{};  // phone number
  std::int32_t TestCICommObjID = 0;  // object used for the line test
  TDateTime LastTestDateTime = 0;  // time of the last line test
  std::uint8_t NumberOfIncomingRings = 0;  // rings before answering
  std::uint8_t LineTestPeriod = 0;  // line-test period
  std::uint8_t DialToneTimeout = 0;  // dial-tone time-out
  std::uint8_t DialMode = 0;  // dialling mode
  std::uint8_t HandShakeTimeout = 0;  // handshake time-out

  std::string GetPhoneNumber() const { return fPhoneNumber.Get(); }
  void SetPhoneNumber(std::string_view Value) { fPhoneNumber.Set(Value); }
};
static_assert(sizeof(TKrnCICommSettings) == 34);
static_assert(offsetof(TKrnCICommSettings, fPhoneNumber) == 0);
static_assert(offsetof(TKrnCICommSettings, TestCICommObjID) == 17);
static_assert(offsetof(TKrnCICommSettings, LastTestDateTime) == 21);
static_assert(offsetof(TKrnCICommSettings, NumberOfIncomingRings) == 29);
static_assert(offsetof(TKrnCICommSettings, LineTestPeriod) == 30);
static_assert(offsetof(TKrnCICommSettings, DialToneTimeout) == 31);
static_assert(offsetof(TKrnCICommSettings, DialMode) == 32);
static_assert(offsetof(TKrnCICommSettings, HandShakeTimeout) == 33);

// Settings of the 010 unit family.

struct TKrn010Settings {
  TShortStr<32> fSensorsConfigTable{};  // sensor configuration text
  std::uint8_t TouchMemoryReadCnt = 0;  // key read repetitions
  std::uint8_t ProtokolVer = 0;  // protocol version
  std::uint8_t QueryProcessMode = 0;  // query processing mode
  std::uint8_t ExecControlMode = 0;  // output control mode
  std::uint8_t tmscoutType = 0;  // type of the key reader

  std::string GetSensorsConfigTable() const { return fSensorsConfigTable.Get(); }
  void SetSensorsConfigTable(std::string_view Value) { fSensorsConfigTable.Set(Value); }
};
static_assert(sizeof(TKrn010Settings) == 38);
static_assert(offsetof(TKrn010Settings, fSensorsConfigTable) == 0);
static_assert(offsetof(TKrn010Settings, TouchMemoryReadCnt) == 33);
static_assert(offsetof(TKrn010Settings, ProtokolVer) == 34);
static_assert(offsetof(TKrn010Settings, QueryProcessMode) == 35);
static_assert(offsetof(TKrn010Settings, ExecControlMode) == 36);
static_assert(offsetof(TKrn010Settings, tmscoutType) == 37);

// Encryption of a base station.
struct TKrnBSSCryptoParams {
  std::int32_t EncryptionMethod = 0;  // encryption method of a base station
  TShortStr<23> fCryptoKey{};  // key text (23 bytes)

  // The key bytes as they are stored, without code-page conversion.
  std::string GetCryptoKey() const;
  void SetCryptoKey(std::string_view Value) { fCryptoKey.Set(Value); }
};
static_assert(sizeof(TKrnBSSCryptoParams) == 28);
static_assert(offsetof(TKrnBSSCryptoParams, EncryptionMethod) == 0);
static_assert(offsetof(TKrnBSSCryptoParams, fCryptoKey) == 4);

// Tracker and vehicle settings.

struct TKrnGPSSetting {
  gpsid_t GPSCall{};  // tracker id
  bool SHOWLASTSECS = false;  // show the last part of the track
  std::int32_t CNTLASTSECSSHOW = 0;  // length of that part in seconds
  std::int32_t IMAGE = 0;  // map icon
  std::int32_t COLOR = 0;  // map colour
  TShortStr<64> fCarModel{};  //
  TShortStr<32> fCARSTATENUM{};  // registration plate
  TShortStr<32> fCARCOLOR{};  //
  TShortStr<32> fCARENGINENUM{};  //
  TShortStr<32> fCARCHASSISNUM{};  //
  TShortStr<32> fCARBODYNUM{};  //
  TShortStr<4> fCAROUTYEAR{};  // year of make
  TShortStr<32> fREGISTRATION_CERTIFICATE{};  //
  TDateTime ZEROPOINTDT = 0;  // time origin of the track
  std::int32_t ID_CARCARD = 0;  // id of the vehicle card
  bool IsVisible = false;  // shown on maps
  bool IsSpy = false;
  std::int32_t DEPARTMENT = 0;  // department id
  TShortStr<10> fPIN{};  // PIN of the unit
  bool EXT_ALERT = false;  // external alert input in use
  bool BlockByArm = false;  // block on arming
  bool BlockByDisArm = false;  // block on disarming
  std::uint8_t KEYERRORCOUNT = 0;  // wrong-key counter
  bool InVData = false;
  TDateTime LastExportDT = 0;  // time of the last export
  std::int32_t tusserial = 0;  // serial number of the on-board unit
  std::int32_t OB1_tustimeout = 0;
  std::int32_t tusmodemnum = 0;  // modem number
  std::int32_t tustimeoutsms = 0;  // SMS time-out
  std::int32_t tustimeoutgprs = 0;  // GPRS time-out
  std::int32_t tustimeoutradio = 0;  // radio time-out
  std::int32_t timeout = 0;  // general time-out
  TShortStr<100> ftusapn{};  // APN text
  TShortStr<100> fFIOOwner{};  // owner name
  std::int64_t Link = 0;  // link handle of the unit
  std::int32_t StateCAS = 0;  // state of the vehicle alarm system
  bool TRANSFER_RESPONSIBILITY = false;
  bool TOWAGE_CONTROL = false;  // towage control on
  bool TOWAGE_ALARM = false;  // towage raises an alarm
  std::int32_t ALLOWED_TOWAGE = 0;  // allowed towage distance
  bool TOWAGE_INTERROGATION = false;  // query the unit on towage
  std::int32_t GPRS_Connect_Profile = 0;  // first GPRS profile id
  std::int32_t GPRS_Connect_Profile2 = 0;  // second GPRS profile id
  TLatLon ArmedLatLon{};  // position at arming
  std::int32_t ArmedLatLonValid = 0;  // that position is valid
  std::int32_t ArmedBuksirPointCount = 0;  // towage points counted while armed
  std::int32_t ArmedBuksirSpeedCount = 0;  // towage speed samples counted while armed
  std::int32_t MSG_CNT = 0;  // message counter
  TKrnGprsConnParams GPRSConnParams{};  // GPRS connection profile
  TShortStr<64> fCarMark{};  // make
  TShortStr<40> fCarVIN{};  // VIN
  TShortStr<64> fCarDep{};  // department text
  bool ShowInputsStates = false;  // show input states
  bool SynchronizeTimeInYxol = false;  // set the clock of the on-board kit
  bool InitMODBUS = false;  // initialise the MODBUS port
  TShortStr<32> fKEY_ENCRIPTION{};  // encryption key text
  std::int16_t NP_Filter_Time = 0;  // position filter: seconds
  std::int32_t NP_Filter_Dist = 0;  // position filter: metres
  std::int16_t NP_Filter_Angle = 0;  // position filter: degrees
  std::int16_t NP_ARM_Filter_Time = 0;  // same filter while armed
  std::int32_t NP_ARM_Filter_Dist = 0;
  std::int16_t NP_ARM_Filter_Angle = 0;
  std::int16_t NP_DISARM_Filter_Time = 0;  // same filter while disarmed
  std::int32_t NP_DISARM_Filter_Dist = 0;
  std::int16_t NP_DISARM_Filter_Angle = 0;
  std::int16_t NP_ALARM_Filter_Time = 0;  // same filter in alarm
  std::int32_t NP_ALARM_Filter_Dist = 0;
  std::int16_t NP_ALARM_Filter_Angle = 0;
  bool Change_NP_ParamsByState = false;  // choose the filter by state
  std::int16_t LOGDATA_Mode = 0;  // data-logging mode
  std::int32_t LOGDATA_Link = 0;  // logging link
  std::int32_t LOGDATA_Params = 0;  // logged parameter set
  TDateTime LOGDATA_StartDT = 0;  // logging start
  TDateTime LOGDATA_EndDT = 0;  // logging end
  bool LoadBBOnGPRSConnect = false;  // fetch the black box on GPRS connect
  std::int16_t LOGDATA_Filter_Time = 0;  // logging filter: seconds
  std::int32_t LOGDATA_Filter_Dist = 0;  // logging filter: metres
  std::int16_t LOGDATA_Filter_Angle = 0;  // logging filter: degrees
  std::int32_t WorkMode = 0;
  std::int32_t FuelTable = 0;  // fuel calibration table id
  TShortStr<64> fMvdAlarmId{};  // alarm id at the police service
  bool IgnoreZajState = false;  // ignore the ignition state
  std::int64_t Mode = 0;

  std::string GetCarModel() const { return fCarModel.Get(); }
  void SetCarModel(std::string_view Value) { fCarModel.Set(Value); }
  std::string GetCARSTATENUM() const { return fCARSTATENUM.Get(); }
  void SetCARSTATENUM(std::string_view Value) { fCARSTATENUM.Set(Value); }
  std::string GetCARCOLOR() const { return fCARCOLOR.Get(); }
  void SetCARCOLOR(std::string_view Value) { fCARCOLOR.Set(Value); }
  std::string GetCARENGINENUM() const { return fCARENGINENUM.Get(); }
  void SetCARENGINENUM(std::string_view Value) { fCARENGINENUM.Set(Value); }
  std::string GetCARCHASSISNUM() const { return fCARCHASSISNUM.Get(); }
  void SetCARCHASSISNUM(std::string_view Value) { fCARCHASSISNUM.Set(Value); }
  std::string GetCARBODYNUM() const { return fCARBODYNUM.Get(); }
  void SetCARBODYNUM(std::string_view Value) { fCARBODYNUM.Set(Value); }
  std::string GetCAROUTYEAR() const { return fCAROUTYEAR.Get(); }
  void SetCAROUTYEAR(std::string_view Value) { fCAROUTYEAR.Set(Value); }
  std::string GetREGISTRATION_CERTIFICATE() const { return fREGISTRATION_CERTIFICATE.Get(); }
  void SetREGISTRATION_CERTIFICATE(std::string_view Value) { fREGISTRATION_CERTIFICATE.Set(Value); }
  void SetPIN(std::string_view Value) { fPIN.Set(Value); }
  std::string Gettusapn() const { return ftusapn.Get(); }
  void Settusapn(std::string_view Value) { ftusapn.Set(Value); }
  std::string GetFIOOwner() const { return fFIOOwner.Get(); }
  void SetFIOOwner(std::string_view Value) { fFIOOwner.Set(Value); }
  std::string GetCarMark() const { return fCarMark.Get(); }
  void SetCarMark(std::string_view Value) { fCarMark.Set(Value); }
  std::string GetCarVIN() const { return fCarVIN.Get(); }
  void SetCarVIN(std::string_view Value) { fCarVIN.Set(Value); }
  std::string GetCarDep() const { return fCarDep.Get(); }
  void SetCarDep(std::string_view Value) { fCarDep.Set(Value); }
  std::string GetKEY_ENCRIPTION() const { return fKEY_ENCRIPTION.Get(); }
  void SetKEY_ENCRIPTION(std::string_view Value) { fKEY_ENCRIPTION.Set(Value); }
  void SetMvdAlarmId(std::string_view Value) { fMvdAlarmId.Set(Value); }

  // The APN to use: a leading "^" is dropped; a text beginning with "@" is left as it is,
  // or given as empty with ClearIfAt.
  std::string GetTusApnEx(bool ClearIfAt) const;
};
static_assert(sizeof(TKrnGPSSetting) == 1130);
static_assert(offsetof(TKrnGPSSetting, GPSCall) == 0);
static_assert(offsetof(TKrnGPSSetting, SHOWLASTSECS) == 21);
static_assert(offsetof(TKrnGPSSetting, CNTLASTSECSSHOW) == 22);
static_assert(offsetof(TKrnGPSSetting, IMAGE) == 26);
static_assert(offsetof(TKrnGPSSetting, COLOR) == 30);
static_assert(offsetof(TKrnGPSSetting, fCarModel) == 34);
static_assert(offsetof(TKrnGPSSetting, fCARSTATENUM) == 99);
static_assert(offsetof(TKrnGPSSetting, fCARCOLOR) == 132);
static_assert(offsetof(TKrnGPSSetting, fCARENGINENUM) == 165);
static_assert(offsetof(TKrnGPSSetting, fCARCHASSISNUM) == 198);
static_assert(offsetof(TKrnGPSSetting, fCARBODYNUM) == 231);
static_assert(offsetof(TKrnGPSSetting, fCAROUTYEAR) == 264);
static_assert(offsetof(TKrnGPSSetting, fREGISTRATION_CERTIFICATE) == 269);
static_assert(offsetof(TKrnGPSSetting, ZEROPOINTDT) == 302);
static_assert(offsetof(TKrnGPSSetting, ID_CARCARD) == 310);
static_assert(offsetof(TKrnGPSSetting, IsVisible) == 314);
static_assert(offsetof(TKrnGPSSetting, IsSpy) == 315);
static_assert(offsetof(TKrnGPSSetting, DEPARTMENT) == 316);
static_assert(offsetof(TKrnGPSSetting, fPIN) == 320);
static_assert(offsetof(TKrnGPSSetting, EXT_ALERT) == 331);
static_assert(offsetof(TKrnGPSSetting, BlockByArm) == 332);
static_assert(offsetof(TKrnGPSSetting, BlockByDisArm) == 333);
static_assert(offsetof(TKrnGPSSetting, KEYERRORCOUNT) == 334);
static_assert(offsetof(TKrnGPSSetting, InVData) == 335);
static_assert(offsetof(TKrnGPSSetting, LastExportDT) == 336);
static_assert(offsetof(TKrnGPSSetting, tusserial) == 344);
static_assert(offsetof(TKrnGPSSetting, OB1_tustimeout) == 348);
static_assert(offsetof(TKrnGPSSetting, tusmodemnum) == 352);
static_assert(offsetof(TKrnGPSSetting, tustimeoutsms) == 356);
static_assert(offsetof(TKrnGPSSetting, tustimeoutgprs) == 360);
static_assert(offsetof(TKrnGPSSetting, tustimeoutradio) == 364);
static_assert(offsetof(TKrnGPSSetting, timeout) == 368);
static_assert(offsetof(TKrnGPSSetting, ftusapn) == 372);
static_assert(offsetof(TKrnGPSSetting, fFIOOwner) == 473);
static_assert(offsetof(TKrnGPSSetting, Link) == 574);
static_assert(offsetof(TKrnGPSSetting, StateCAS) == 582);
static_assert(offsetof(TKrnGPSSetting, TRANSFER_RESPONSIBILITY) == 586);
static_assert(offsetof(TKrnGPSSetting, TOWAGE_CONTROL) == 587);
static_assert(offsetof(TKrnGPSSetting, TOWAGE_ALARM) == 588);
static_assert(offsetof(TKrnGPSSetting, ALLOWED_TOWAGE) == 589);
static_assert(offsetof(TKrnGPSSetting, TOWAGE_INTERROGATION) == 593);
static_assert(offsetof(TKrnGPSSetting, GPRS_Connect_Profile) == 594);
static_assert(offsetof(TKrnGPSSetting, GPRS_Connect_Profile2) == 598);
static_assert(offsetof(TKrnGPSSetting, ArmedLatLon) == 602);
static_assert(offsetof(TKrnGPSSetting, ArmedLatLonValid) == 618);
static_assert(offsetof(TKrnGPSSetting, ArmedBuksirPointCount) == 622);
static_assert(offsetof(TKrnGPSSetting, ArmedBuksirSpeedCount) == 626);
static_assert(offsetof(TKrnGPSSetting, MSG_CNT) == 630);
static_assert(offsetof(TKrnGPSSetting, GPRSConnParams) == 634);
static_assert(offsetof(TKrnGPSSetting, fCarMark) == 773);
static_assert(offsetof(TKrnGPSSetting, fCarVIN) == 838);
static_assert(offsetof(TKrnGPSSetting, fCarDep) == 879);
static_assert(offsetof(TKrnGPSSetting, ShowInputsStates) == 944);
static_assert(offsetof(TKrnGPSSetting, SynchronizeTimeInYxol) == 945);
static_assert(offsetof(TKrnGPSSetting, InitMODBUS) == 946);
static_assert(offsetof(TKrnGPSSetting, fKEY_ENCRIPTION) == 947);
static_assert(offsetof(TKrnGPSSetting, NP_Filter_Time) == 980);
static_assert(offsetof(TKrnGPSSetting, NP_Filter_Dist) == 982);
static_assert(offsetof(TKrnGPSSetting, NP_Filter_Angle) == 986);
static_assert(offsetof(TKrnGPSSetting, NP_ARM_Filter_Time) == 988);
static_assert(offsetof(TKrnGPSSetting, NP_ARM_Filter_Dist) == 990);
static_assert(offsetof(TKrnGPSSetting, NP_ARM_Filter_Angle) == 994);
static_assert(offsetof(TKrnGPSSetting, NP_DISARM_Filter_Time) == 996);
static_assert(offsetof(TKrnGPSSetting, NP_DISARM_Filter_Dist) == 998);
static_assert(offsetof(TKrnGPSSetting, NP_DISARM_Filter_Angle) == 1002);
static_assert(offsetof(TKrnGPSSetting, NP_ALARM_Filter_Time) == 1004);
static_assert(offsetof(TKrnGPSSetting, NP_ALARM_Filter_Dist) == 1006);
static_assert(offsetof(TKrnGPSSetting, NP_ALARM_Filter_Angle) == 1010);
static_assert(offsetof(TKrnGPSSetting, Change_NP_ParamsByState) == 1012);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Mode) == 1013);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Link) == 1015);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Params) == 1019);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_StartDT) == 1023);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_EndDT) == 1031);
static_assert(offsetof(TKrnGPSSetting, LoadBBOnGPRSConnect) == 1039);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Filter_Time) == 1040);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Filter_Dist) == 1042);
static_assert(offsetof(TKrnGPSSetting, LOGDATA_Filter_Angle) == 1046);
static_assert(offsetof(TKrnGPSSetting, WorkMode) == 1048);
static_assert(offsetof(TKrnGPSSetting, FuelTable) == 1052);
static_assert(offsetof(TKrnGPSSetting, fMvdAlarmId) == 1056);
static_assert(offsetof(TKrnGPSSetting, IgnoreZajState) == 1121);
static_assert(offsetof(TKrnGPSSetting, Mode) == 1122);

// Data of a device's network link.
struct TKrnSocket {
  std::int32_t port = 0;  // port of the link
  TDateTime dt = 0;  // time stamp of the link
  TDateTime Send = 0;  // time of the last send
  union {
    std::int64_t addr64 = 0;  // link handle as a 64-bit number
    void* addr;               // the same handle seen as a pointer
  };
};
static_assert(sizeof(TKrnSocket) == 28);
static_assert(offsetof(TKrnSocket, port) == 0);
static_assert(offsetof(TKrnSocket, dt) == 4);
static_assert(offsetof(TKrnSocket, Send) == 12);
static_assert(offsetof(TKrnSocket, addr64) == 20);
static_assert(offsetof(TKrnSocket, addr) == 20);

// Bytes 2196 to 2259 of the device settings carry one of four layouts. The layouts and the
// records inside them have no member initialisers, so that they can share a union; the
// record that holds them zeroes them.
inline constexpr std::size_t kObjInfo2LayoutOffset = 2196;

using TKrnBarrierState = TBarrierState;

struct TKrnObjInfo2LayoutA {
  std::int16_t TermMaxValue;
  std::int16_t TermMinValue;
  std::int16_t HumidityMaxValue;
  std::int16_t HumidityMinValue;
  std::int32_t WorkSubState;
  std::int32_t RemotePort;
  std::int16_t GPRS_AnswerTimeout;
  std::uint8_t GPRS_WaitingModeFlag;
  std::uint8_t GPRS_ConMode;
  std::uint8_t ActiveSIM_Number;
  std::uint8_t DevFileWritingMode;
  std::uint8_t WorkState;
  std::uint8_t ExtModuleAdr;
  std::int16_t SomeFlags;
  std::uint8_t RFU_byte;
  std::uint8_t Rele_Time_On;
  std::uint8_t Rele_Time_Off;
  std::uint8_t countChnConn;
  std::uint8_t IntOPSensors;
  std::uint8_t IntOPModes;
  std::uint8_t section;
  std::uint8_t GuardMode;
  std::int32_t NMTWS;
  std::int32_t NMTIK;
  TKrnBarrierState State;
  std::int32_t Person_id;
  std::int32_t key_idx_in_card;
  std::int32_t LeftPassCount;
  std::int32_t RightPassCount;
  std::int16_t rights;
  std::uint8_t useForSKD;
  std::uint8_t reserv_21;
  std::uint8_t numReader;
};
static_assert(sizeof(TKrnObjInfo2LayoutA) == 64);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, TermMaxValue) == 2196);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, TermMinValue) == 2198);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, HumidityMaxValue) == 2200);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, HumidityMinValue) == 2202);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, WorkSubState) == 2204);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, RemotePort) == 2208);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, GPRS_AnswerTimeout) == 2212);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, GPRS_WaitingModeFlag) == 2214);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, GPRS_ConMode) == 2215);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, ActiveSIM_Number) == 2216);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, DevFileWritingMode) == 2217);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, WorkState) == 2218);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, ExtModuleAdr) == 2219);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, SomeFlags) == 2220);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, RFU_byte) == 2222);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, Rele_Time_On) == 2223);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, Rele_Time_Off) == 2224);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, countChnConn) == 2225);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, IntOPSensors) == 2226);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, IntOPModes) == 2227);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, section) == 2228);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, GuardMode) == 2229);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, NMTWS) == 2230);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, NMTIK) == 2234);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, State) == 2238);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, Person_id) == 2239);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, key_idx_in_card) == 2243);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, LeftPassCount) == 2247);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, RightPassCount) == 2251);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, rights) == 2255);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, useForSKD) == 2257);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, reserv_21) == 2258);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutA, numReader) == 2259);

struct TKrnObjInfo2LayoutB {
  std::array<std::uint8_t, 32> Not_Use_2;
  void* DevInfo;  // in memory only
  std::array<std::uint8_t, 24> CrParams;
};
static_assert(sizeof(TKrnObjInfo2LayoutB) == 64);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutB, DevInfo) == 2228);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutB, CrParams) == 2236);

struct TKrnObjInfo2LayoutC {
  std::array<std::uint8_t, 13> Not_Use_3;
  std::uint16_t capacityBattery;
  std::uint8_t progSwitch;
  std::uint8_t timeSwitch;
  std::uint16_t paramExecSwitch;
  std::uint16_t sendEvents;
  std::uint8_t stateInputVoltrage;
  std::uint8_t stateOutputVoltrage;
  std::uint8_t stateAccum;
  std::uint8_t stateDiag;
};
static_assert(sizeof(TKrnObjInfo2LayoutC) == 25);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, capacityBattery) == 2209);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, progSwitch) == 2211);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, timeSwitch) == 2212);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, paramExecSwitch) == 2213);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, sendEvents) == 2215);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, stateInputVoltrage) == 2217);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, stateOutputVoltrage) == 2218);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, stateAccum) == 2219);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutC, stateDiag) == 2220);

struct TKrnObjInfo2LayoutD {
  std::array<std::uint8_t, 19> Not_Use_4;
  std::uint8_t SKDLockState;
};
static_assert(sizeof(TKrnObjInfo2LayoutD) == 20);
static_assert(kObjInfo2LayoutOffset + offsetof(TKrnObjInfo2LayoutD, SKDLockState) == 2215);

// The settings and counters of the device a node stands for.
struct TKrnObjInfo2 {
  std::int32_t SerialNum = 0;  // device serial number
  std::int32_t Tag = 0;  // tag value
  std::uint32_t IPaddress = 0;  // IPv4 address, lowest byte first
  std::int32_t BsConnectType = 0;  // how a base station is connected
  std::int32_t rangeId = 0;  // id of the number range the device belongs to
  std::int32_t CmdId = 0;  // command id
  std::uint32_t OperatorCmdId = 0;  // operator command id
  std::int16_t QardoType = 0;  // protocol kind of the device
  std::int32_t port = 0;  // port number
  std::uint64_t ravixport = 0;  // port handle in the device-transport library
  addr_t ChainAddress{};  // address of the device along its transport chain
  std::int32_t custClassId = 0;  // customer class id
  std::int32_t TACTIC = 0;  // tactic id
  bool Use_X_Cmd = false;  // send commands in the extended form
  bool UseHardwareCommands = false;  // device takes hardware commands
  std::int32_t CheckPeriod = 0;  // supervision period
  TDateTime PrevChecked = 0;  // time of the previous supervision check
  std::int32_t LastSentCmdResult = 0;  // result code of the last command sent
  TDateTime LastSentCmdDT = 0;  // time the last command was sent
  std::int32_t QueueCount = 0;  // queue counter
  std::int32_t ProcessedCount = 0;  // processed counter
  std::int32_t LastSentGPRSContResult = 0;  // result code of the last GPRS transfer
  TDateTime LastSentGPRSContDT = 0;  // time of the last GPRS transfer
  TShortStr<20> fGPSPhone{};  // phone of the GSM/GPS unit
  TShortStr<20> fGPSPhone2{};  // second phone
  TShortStr<20> fTrelxPhone{};  // phone of the Trelx module
  TShortStr<20> fTrelxPhone2{};  // second Trelx phone
  bool TrelxUse = false;  // a Trelx module is fitted
  TKrnGPSCustomDevSetting GPSBASESettings{};  // serial-port settings of a GPS base receiver
  TDATAMPOMessage GPSDATA{};  // last decoded tracker message
  TKrnGPSSetting GPSSettings{};  // tracker and vehicle settings
  TKrnGPSSensorSetting GPSSensorSettings{};  // tracker sensor setting, or the stored device values (see below)
  TKrnSKDControllerSettings SKDControllerSettings{};  // access-control controller settings
  TKrnCICommSettings CICommSettings{};  // telephone-line communicator settings
  TKrn010Settings _010Settings{};  // settings of the 010 unit family
  TShortStr<40> fHWVersion{};  // hardware/firmware version text
  TShortStr<40> fTrelxVersion{};  // Trelx module version text
  TShortStr<10> fPassword{};  // device password
  bool allowSMSCmd = false;  // commands by SMS are allowed
  union {
    TKrnObjInfo2LayoutA LayoutA{};
    TKrnObjInfo2LayoutB LayoutB;
    TKrnObjInfo2LayoutC LayoutC;
    TKrnObjInfo2LayoutD LayoutD;
  };

  std::string GetGPSPhone() const { return fGPSPhone.Get(); }
  void SetGPSPhone(std::string_view Value) { fGPSPhone.Set(Value); }
  std::string GetGPSPhone2() const { return fGPSPhone2.Get(); }
  void SetGPSPhone2(std::string_view Value) { fGPSPhone2.Set(Value); }
  std::string GetTrelxPhone() const { return fTrelxPhone.Get(); }
  void SetTrelxPhone(std::string_view Value) { fTrelxPhone.Set(Value); }
  std::string GetTrelxPhone2() const { return fTrelxPhone2.Get(); }
  void SetTrelxPhone2(std::string_view Value) { fTrelxPhone2.Set(Value); }
  std::string GetHWVersion() const { return fHWVersion.Get(); }
  void SetHWVersion(std::string_view Value) { fHWVersion.Set(Value); }
  std::string GetTrelxVersion() const { return fTrelxVersion.Get(); }
  void SetTrelxVersion(std::string_view Value) { fTrelxVersion.Set(Value); }
  std::string GetPassword() const { return fPassword.Get(); }
  void SetPassword(std::string_view Value) { fPassword.Set(Value); }

  // Empty when no address is set.
  std::string GetIPaddressStr() const;
  std::int32_t GetPort() const noexcept { return port; }
  std::int32_t GetRemotePort() const noexcept { return LayoutA.RemotePort; }
  // The node's key block, owned by the node; null when it has none. The pointer lies in
  // bytes 3 to 10 of CrParams, clear of NMTWS, NMTIK and rights, which a device with a key
  // block uses as well.
  TKrnBSSCryptoParams* GetCrParams() const noexcept;
  void SetCrParams(TKrnBSSCryptoParams* Block) noexcept;
};
static_assert(sizeof(TKrnObjInfo2) == 2260);
static_assert(offsetof(TKrnObjInfo2, SerialNum) == 0);
static_assert(offsetof(TKrnObjInfo2, Tag) == 4);
static_assert(offsetof(TKrnObjInfo2, IPaddress) == 8);
static_assert(offsetof(TKrnObjInfo2, BsConnectType) == 12);
static_assert(offsetof(TKrnObjInfo2, rangeId) == 16);
static_assert(offsetof(TKrnObjInfo2, CmdId) == 20);
static_assert(offsetof(TKrnObjInfo2, OperatorCmdId) == 24);
static_assert(offsetof(TKrnObjInfo2, QardoType) == 28);
static_assert(offsetof(TKrnObjInfo2, port) == 30);
static_assert(offsetof(TKrnObjInfo2, ravixport) == 34);
static_assert(offsetof(TKrnObjInfo2, ChainAddress) == 42);
static_assert(offsetof(TKrnObjInfo2, custClassId) == 88);
static_assert(offsetof(TKrnObjInfo2, TACTIC) == 92);
static_assert(offsetof(TKrnObjInfo2, Use_X_Cmd) == 96);
static_assert(offsetof(TKrnObjInfo2, UseHardwareCommands) == 97);
static_assert(offsetof(TKrnObjInfo2, CheckPeriod) == 98);
static_assert(offsetof(TKrnObjInfo2, PrevChecked) == 102);
static_assert(offsetof(TKrnObjInfo2, LastSentCmdResult) == 110);
static_assert(offsetof(TKrnObjInfo2, LastSentCmdDT) == 114);
static_assert(offsetof(TKrnObjInfo2, QueueCount) == 122);
static_assert(offsetof(TKrnObjInfo2, ProcessedCount) == 126);
static_assert(offsetof(TKrnObjInfo2, LastSentGPRSContResult) == 130);
static_assert(offsetof(TKrnObjInfo2, LastSentGPRSContDT) == 134);
static_assert(offsetof(TKrnObjInfo2, fGPSPhone) == 142);
static_assert(offsetof(TKrnObjInfo2, fGPSPhone2) == 163);
static_assert(offsetof(TKrnObjInfo2, fTrelxPhone) == 184);
static_assert(offsetof(TKrnObjInfo2, fTrelxPhone2) == 205);
static_assert(offsetof(TKrnObjInfo2, TrelxUse) == 226);
static_assert(offsetof(TKrnObjInfo2, GPSBASESettings) == 227);
static_assert(offsetof(TKrnObjInfo2, GPSDATA) == 286);
static_assert(offsetof(TKrnObjInfo2, GPSSettings) == 762);
static_assert(offsetof(TKrnObjInfo2, GPSSensorSettings) == 1892);
static_assert(offsetof(TKrnObjInfo2, SKDControllerSettings) == 2002);
static_assert(offsetof(TKrnObjInfo2, CICommSettings) == 2030);
static_assert(offsetof(TKrnObjInfo2, _010Settings) == 2064);
static_assert(offsetof(TKrnObjInfo2, fHWVersion) == 2102);
static_assert(offsetof(TKrnObjInfo2, fTrelxVersion) == 2143);
static_assert(offsetof(TKrnObjInfo2, fPassword) == 2184);
static_assert(offsetof(TKrnObjInfo2, allowSMSCmd) == 2195);
static_assert(offsetof(TKrnObjInfo2, LayoutA) == kObjInfo2LayoutOffset);

// One node of the configuration tree; the column names in parentheses are what the
// start-up load copies into the field.
struct TKrnConfigTreeNodeRec2 {
  std::int32_t id = 0;  // node id (OBJECTS.ID); 0 or less never names a node
  std::int32_t parID = 0;  // id of the parent node (ParId); the tree is built from these links
  std::int32_t objType = 0;  // object type code (NCNType)
  std::int16_t ObjSubtype = 0;  // object subtype or model number (column "number")
  std::int32_t LA = 0;  // logical address or number of the node inside its parent (NCN)
  std::int16_t isActive = 0;  // flag word (IsActive), read by the KrnObjIs… predicates
  TShortStr<70> fLABEL_{};  // display name (label), text
  std::int32_t State = 0;  // current state code
  std::int32_t state_ex = 0;  // extended state bits (STATE_EX)
  TDateTime statechanged = 0;  // time of the last state change (STATE_CHANGED)
  std::int16_t state_hw = 0;  // hardware state code (STATE_HW)
  std::int16_t DevChnInfo = 0;  // communication-channel information of the device
  std::int32_t DevChnPriority = 0;  // communication-interface priority word
  TDateTime state_hwchanged = 0;  // time of the last hardware state change (STATE_HWCHANGED)
  std::int32_t LastPmCode = 0;  // code of the last device message applied to the node
  std::int32_t LastPMCodeCount = 0;  // counter kept with `LastPmCode`
  std::int32_t cust_id = 0;  // customer card id (CUST_ID); 0 when none
  std::int32_t ZONE_ID = 0;  // zone (partition) id (ZONE_ID)
  std::int32_t LUID = 0;  // secondary lookup id; the object cache keeps an index on (LUID, id)
  std::int32_t scriptID = 0;  // id of the script bound to the node
  TKrnObjInfo2 ObjInfo{};  // device settings and run-time counters
  TKrnSocket Socket{};  // data of the device's network link
  std::int16_t APB = 0;  // anti-passback setting of an access-control node
  bool IsDeleted = false;  // true when the slot is free (the node was deleted); such slots are reused
  void* XmlInfo = nullptr;  // in-memory pointer kept with the node; never stored

  std::string GetLABEL_() const { return fLABEL_.Get(); }
  void SetLABEL_(std::string_view Value) { fLABEL_.Set(Value); }
  // The label's short string, for callers that read it in place.
  const std::uint8_t* LabelPtr() const noexcept { return fLABEL_.Bytes.data(); }
  std::uint8_t* LabelPtr() noexcept { return fLABEL_.Bytes.data(); }
};
static_assert(sizeof(TKrnConfigTreeNodeRec2) == 2446);
static_assert(offsetof(TKrnConfigTreeNodeRec2, id) == 0);
static_assert(offsetof(TKrnConfigTreeNodeRec2, parID) == 4);
static_assert(offsetof(TKrnConfigTreeNodeRec2, objType) == 8);
static_assert(offsetof(TKrnConfigTreeNodeRec2, ObjSubtype) == 12);
static_assert(offsetof(TKrnConfigTreeNodeRec2, LA) == 14);
static_assert(offsetof(TKrnConfigTreeNodeRec2, isActive) == 18);
static_assert(offsetof(TKrnConfigTreeNodeRec2, fLABEL_) == 20);
static_assert(offsetof(TKrnConfigTreeNodeRec2, State) == 91);
static_assert(offsetof(TKrnConfigTreeNodeRec2, state_ex) == 95);
static_assert(offsetof(TKrnConfigTreeNodeRec2, statechanged) == 99);
static_assert(offsetof(TKrnConfigTreeNodeRec2, state_hw) == 107);
static_assert(offsetof(TKrnConfigTreeNodeRec2, DevChnInfo) == 109);
static_assert(offsetof(TKrnConfigTreeNodeRec2, DevChnPriority) == 111);
static_assert(offsetof(TKrnConfigTreeNodeRec2, state_hwchanged) == 115);
static_assert(offsetof(TKrnConfigTreeNodeRec2, LastPmCode) == 123);
static_assert(offsetof(TKrnConfigTreeNodeRec2, LastPMCodeCount) == 127);
static_assert(offsetof(TKrnConfigTreeNodeRec2, cust_id) == 131);
static_assert(offsetof(TKrnConfigTreeNodeRec2, ZONE_ID) == 135);
static_assert(offsetof(TKrnConfigTreeNodeRec2, LUID) == 139);
static_assert(offsetof(TKrnConfigTreeNodeRec2, scriptID) == 143);
static_assert(offsetof(TKrnConfigTreeNodeRec2, ObjInfo) == 147);
static_assert(offsetof(TKrnConfigTreeNodeRec2, Socket) == 2407);
static_assert(offsetof(TKrnConfigTreeNodeRec2, APB) == 2435);
static_assert(offsetof(TKrnConfigTreeNodeRec2, IsDeleted) == 2437);
static_assert(offsetof(TKrnConfigTreeNodeRec2, XmlInfo) == 2438);

#pragma pack(pop)

// The object cache copies nodes whole.
static_assert(std::is_trivially_copyable_v<TKrnConfigTreeNodeRec2>);

struct HKrnConfigTreeNodeRec2 {
  // Zeroes the whole node before it is filled.
  static void Invalidate(TKrnConfigTreeNodeRec2& Node) noexcept;
};

}  // namespace qardoa::krn
