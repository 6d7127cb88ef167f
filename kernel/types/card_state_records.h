// Alarms with their texts, customer card states, the state-change packets to workstations
// (message codes 1354 and 2378) and a device's current trouble and alarm events. Packed;
// text fields are short strings read and written through their properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"
#include "kernel/types/update_packets.h"

namespace qardoa::krn {

struct TMsgHandlerRec;
using PMsgHandlerRec = TMsgHandlerRec*;

#pragma pack(push, 1)

struct TAlarmRec {
  std::uint32_t id;
  std::int32_t id_Glass;  // alarm pot
  std::int32_t ObjId;
  std::int32_t CustId;
  TDateTime AlarmDate;
  std::int32_t AlarmFact;
  std::int32_t AlarmStatus;
  std::int32_t MsgId;
  std::uint32_t OperActionId;
};
static_assert(sizeof(TAlarmRec) == 40);
static_assert(offsetof(TAlarmRec, AlarmDate) == 16);
static_assert(offsetof(TAlarmRec, OperActionId) == 36);

// An alarm and its index entry.
struct TAlarmInfoRecord {
  std::uint32_t AlarmId;
  std::int32_t GlassId;
  std::int32_t CustId;
  std::int32_t ObjId;
};
using TAlarmIdxRecord = TAlarmInfoRecord;
static_assert(sizeof(TAlarmInfoRecord) == 16);

struct TAlarmFullInfoRecord {
  std::uint32_t AlarmId;
  std::int32_t GlassId;
  std::int32_t CustId;
  std::int32_t ObjId;
  std::int32_t SomeId;
  TDateTime AlarmDate;
  std::int32_t AlarmFact;
  std::int32_t AlarmStatus;
  std::int32_t MsgId;
  std::int32_t ShleifId;
  TDateTime EventsDate;
  TShortStr<8> fCUSTNUM;
  TShortStr<160> fanAddress;
  TShortStr<160> fObjectDescription;
  TShortStr<128> fStatus2;
  TShortStr<64> fShleif;
  TShortStr<200> fAddInfo;
  TShortStr<64> fpassword;

  std::string CUSTNUM() const { return fCUSTNUM.Get(); }
  void SetCUSTNUM(const std::string& V) { fCUSTNUM.Set(V); }
  std::string anAddress() const { return fanAddress.Get(); }
  void SetanAddress(const std::string& V) { fanAddress.Set(V); }
  std::string ObjectDescription() const { return fObjectDescription.Get(); }
  void SetObjectDescription(const std::string& V) { fObjectDescription.Set(V); }
  std::string Status2() const { return fStatus2.Get(); }
  void SetStatus2(const std::string& V) { fStatus2.Set(V); }
  std::string Shleif() const { return fShleif.Get(); }
  void SetShleif(const std::string& V) { fShleif.Set(V); }
  std::string AddInfo() const { return fAddInfo.Get(); }
  void SetAddInfo(const std::string& V) { fAddInfo.Set(V); }
  std::string password() const { return fpassword.Get(); }
  void Setpassword(const std::string& V) { fpassword.Set(V); }
};
static_assert(sizeof(TAlarmFullInfoRecord) == 843);
static_assert(offsetof(TAlarmFullInfoRecord, EventsDate) == 44);
static_assert(offsetof(TAlarmFullInfoRecord, fCUSTNUM) == 52);
static_assert(offsetof(TAlarmFullInfoRecord, fanAddress) == 61);
static_assert(offsetof(TAlarmFullInfoRecord, fObjectDescription) == 222);
static_assert(offsetof(TAlarmFullInfoRecord, fStatus2) == 383);
static_assert(offsetof(TAlarmFullInfoRecord, fShleif) == 512);
static_assert(offsetof(TAlarmFullInfoRecord, fAddInfo) == 577);
static_assert(offsetof(TAlarmFullInfoRecord, fpassword) == 778);

// The current trouble and alarm events of a device: event id, VP value and raising device.
struct TDeviceAlarmInfo {
  std::int32_t QardoCardId;
  std::int32_t DeviceId;
  std::int32_t TroubleId, TroubleVP, TroubleDevId;
  std::int32_t AlarmId, AlarmVP, AlarmDevId;
  std::int32_t LongAlarmId, LongAlarmVP, LongAlarmDevId;
  std::int32_t DevFailId, DevFailVP, DevFailDevId;
  std::int32_t DevHWFailId, DevHWFailVP, DevHWFailDevId;
};
static_assert(sizeof(TDeviceAlarmInfo) == 68);

struct TCardStatusRec {
  std::int32_t pmCode;  // code of the last message
  std::int32_t id;
  std::int32_t CUSTNUM;
  std::int32_t CustClassId;
  std::int32_t TZid;
  std::int32_t TacticId;
  std::int32_t SecsForExit;
  std::int32_t SecsForCall;
  std::int32_t TimeFailToAlarm;
  std::int32_t status;
  std::int32_t StatusEx;
  TDateTime StatusUpdated;
  std::int32_t OPid;
  std::int32_t CUSTMODE;
  std::int32_t ZONEID;
  std::int32_t CurrentXOid;
  std::int32_t CUSTALWAYSGUARDED;
  TDateTime custexpirationdate;
  TShortStr<32> fpassword;
  std::int32_t LastCmdCode;
  std::int32_t CompIdSentLastCmd;
  TDateTime LastCmdDateTime;
  std::int64_t LastCSU_ID;
  std::uint32_t alarm_mask;
  std::uint32_t mask;
  std::int32_t ShleifCount;
  std::int32_t ZoneCount;
  std::int32_t ShleifNum;
  std::int32_t ShleifId;
  std::uint32_t LastEventId;
  PMsgHandlerRec CurMHR;  // the message handler record in work
  bool IsValidContract;
  bool IsArmed;
  bool IsDisarmed;
  bool IsAlarm;
  bool IsUndefined;
  bool CanResetAlarm;
  std::int32_t AlarmtecCode;
  std::int32_t deltaTime;
  std::int32_t TZDisArmId;
  std::int32_t TZTroubleId;

  std::string password() const { return fpassword.Get(); }
  void Setpassword(const std::string& V) { fpassword.Set(V); }
};
static_assert(sizeof(TCardStatusRec) == 195);
static_assert(offsetof(TCardStatusRec, StatusUpdated) == 44);
static_assert(offsetof(TCardStatusRec, fpassword) == 80);
static_assert(offsetof(TCardStatusRec, LastCmdCode) == 113);
static_assert(offsetof(TCardStatusRec, LastCSU_ID) == 129);
static_assert(offsetof(TCardStatusRec, CurMHR) == 165);
static_assert(offsetof(TCardStatusRec, IsValidContract) == 173);
static_assert(offsetof(TCardStatusRec, AlarmtecCode) == 179);
static_assert(offsetof(TCardStatusRec, TZTroubleId) == 191);

struct TCardStatusDiffRec {
  std::int32_t CardId;
  std::int32_t CardNum;
  std::int32_t OldStatus;
  std::int32_t OldStatusEx;
  TDateTime OldStatusDT;
  std::int32_t NewStatus;
  std::int32_t NewStatusEx;
  TDateTime NewStatusDT;
  std::int32_t Flag;
};
static_assert(sizeof(TCardStatusDiffRec) == 44);

struct TCustUpdatesRecord {
  std::int32_t ID_CUST;
  std::int32_t ObjId;
  std::int32_t ZONEID;
  std::int32_t CUSTMODE;
  std::int32_t CUSTSTATUS;
  std::int32_t CUSTSTATUSEX;
  TDateTime CUSTSTATUSUPDATEDT;
  std::int64_t CUSTSTATUSUPDATED_ID;
  std::int32_t STATECHANGEDFLAG;
};
static_assert(sizeof(TCustUpdatesRecord) == 44);

struct TUpdatedCustRecord {
  std::int32_t CustId;
  std::int32_t NewState;
};
static_assert(sizeof(TUpdatedCustRecord) == 8);

struct TCustParamsRec {
  std::int32_t id;
  std::int32_t CUSTNUM;
  TShortStr<100> fCustName;
  TShortStr<128> fCustAddress;

  std::string CustName() const { return fCustName.Get(); }
  void SetCustName(const std::string& V) { fCustName.Set(V); }
  std::string CustAddress() const { return fCustAddress.Get(); }
  void SetCustAddress(const std::string& V) { fCustAddress.Set(V); }
};
static_assert(sizeof(TCustParamsRec) == 238);

struct TObjStateUpdateRec1 {
  std::int32_t ObjId;
  std::int32_t state;
  std::int32_t StateEx;
  std::int16_t StateHW;
  std::int16_t DevCurChn;
  TDateTime StateDt;
  TDateTime StateHWDT;
};
static_assert(sizeof(TObjStateUpdateRec1) == 32);
static_assert(offsetof(TObjStateUpdateRec1, StateHWDT) == 24);

struct TCustStateUpdateRec1 {
  std::int32_t CustId;
  std::int32_t ZONEID;
  std::int32_t OPid;
  std::int32_t ShlfId;
  std::int32_t state;
  std::int32_t StateEx;
  TDateTime StateDt;
  std::int32_t OldState;
  std::int32_t OldStateEx;
  std::int32_t CustDelta;
  std::int16_t TAG;
  std::int32_t XOid;
};
static_assert(sizeof(TCustStateUpdateRec1) == 50);
static_assert(offsetof(TCustStateUpdateRec1, TAG) == 44);
static_assert(offsetof(TCustStateUpdateRec1, XOid) == 46);

inline constexpr std::size_t kStatePacketEntries = 512;

// The packet of state changes in its full-size form; as sent, the card entries follow the
// used device entries (see TUpdateStatePacketBuilder).
struct TUpdateStatePacket {
  std::int32_t PacketSize;
  std::uint32_t PacketCRC;
  std::int16_t ObjStateUpdateCount;
  std::int16_t CustStateUpdateCount;
  TObjStateUpdateRec1 ObjStateUpdates[kStatePacketEntries];
  TCustStateUpdateRec1 CustStateUpdates[kStatePacketEntries];
};
static_assert(sizeof(TUpdateStatePacket) == 41996);
static_assert(offsetof(TUpdateStatePacket, ObjStateUpdates) == 12);
static_assert(offsetof(TUpdateStatePacket, CustStateUpdates) == 16396);

struct TUpdateObjParamsRec {
  std::int32_t ObjId;
  std::int32_t Params1;
};
static_assert(sizeof(TUpdateObjParamsRec) == 8);

struct TUpdateStatusInfoPacket {
  std::int16_t Count;    // entries used
  std::int16_t RecSize;  // size of one entry (8)
  TUpdateObjParamsRec Params[kStatePacketEntries];
};
static_assert(sizeof(TUpdateStatusInfoPacket) == 4100);

struct TUpdateListRec {
  std::int32_t ObjId;
  std::int32_t CustId;
};
static_assert(sizeof(TUpdateListRec) == 8);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TObjStateUpdateRec1> = true;
template <>
inline constexpr bool kPlainBytesRecord<TCustStateUpdateRec1> = true;

// Device entries in the place of the removed entries, card entries in the place of the
// records: PacketSize = 12 + 32 x devices + 50 x cards, finalised as soon as either part
// holds 512 entries, with the CRC rule of the alarm packet.
using TUpdateStatePacketBuilder =
    TUpdatePacketBuilder<TObjStateUpdateRec1, kStatePacketEntries, TCustStateUpdateRec1,
                         kStatePacketEntries>;
static_assert(TUpdateStatePacketBuilder::kBufferSize == sizeof(TUpdateStatePacket));
static_assert(TUpdateStatePacketBuilder::kRecordsOffset ==
              offsetof(TUpdateStatePacket, CustStateUpdates));
extern template class TUpdatePacketBuilder<TObjStateUpdateRec1, kStatePacketEntries,
                                           TCustStateUpdateRec1, kStatePacketEntries>;

}  // namespace qardoa::krn
