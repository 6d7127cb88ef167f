// The common record of one decoded device message ("MHR" in the kernel's logs): every
// channel thread decodes its input into one, fills the sender's identity from the tree and
// the card, and hands it to the interpreter, which writes its decisions back into it. It
// holds a text reference and pointers, so it lives only in memory; a copy shares what they
// point to, and only the thread that made the first record frees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/base/date_time.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// Identifies the client request that caused a device exchange, so that the answer goes
// back to it.
struct TCmdHead {
  std::int32_t linkId = 0;  // client link the request came on
  std::int32_t reqid = 0;  // request id chosen by the client
  std::uint8_t reqver = 0;  // request version
};
static_assert(sizeof(TCmdHead) == 9);
static_assert(offsetof(TCmdHead, linkId) == 0);
static_assert(offsetof(TCmdHead, reqid) == 4);
static_assert(offsetof(TCmdHead, reqver) == 8);

// The sender's identity is a chain of tree nodes from the central station down to the loop
// (PC_id, OK_id, UT_id, OP_id, SlaveId, ShleifId); ComDevId is the device the message
// physically came through. The Cust_ fields are a copy of the card taken when the card
// became known, not kept in step with it.
struct TKrnMsgHandlerRec {
  std::int32_t ComDevId = 0;  // node id of the communication device the message came through
  std::int32_t ComDevType = 0;  // its object type
  std::int32_t ComDevSubtype = 0;  // its subtype
  std::int32_t MKR_MasterId = 0;  // node id of the master device of a radio chain
  std::int32_t MKR_SlaveId = 0;  // node id of the slave device of that chain
  std::uint8_t hwConnectType = 0;  // connection kind of the hardware
  std::int32_t PC_id = 0;  // node id of the central-station level
  std::int32_t OK_id = 0;  // node id at the OK level of the chain
  std::int32_t OKType = 0;  // its object type
  std::int32_t OKSubtype = 0;  // its subtype
  std::int32_t UT_id = 0;  // node id at the UT level
  std::uint8_t UT_num = 0;  // its number
  std::int32_t UTType = 0;  // its object type
  std::int32_t UTSubtype = 0;  // its subtype
  std::int32_t QardoType = 0;  // protocol kind
  std::int32_t OP_id = 0;  // node id of the object device (the panel at the site)
  std::int32_t OPType = 0;  // its object type
  std::int32_t OPSubtype = 0;  // its subtype (model)
  std::int32_t cust_id = 0;  // customer card id; 0 or less: not yet known
  std::int32_t cust_num = 0;  // card number
  std::int32_t Cust_ZoneNum = 0;  // zone number of the card
  std::int32_t Cust_ClassId = 0;  // card class
  std::int32_t Cust_SecsForCall = 0;  // entry delay of the card
  std::int32_t Cust_SecsForExit = 0;  // exit delay
  std::int32_t Cust_TzId = 0;  // time zone id
  std::int32_t Cust_TacticId = 0;  // tactic id
  std::int32_t Cust_TimeFailToAlarm = 0;  // time after which a fault becomes an alarm
  std::int32_t Cust_Status = 0;  // card state
  std::int32_t Cust_StatusEx = 0;  // extended card state
  TDateTime Cust_StatusUpdated = 0;  // time of the last card state change
  std::int32_t Cust_CurrentXoId = 0;  // key holder now responsible
  std::int32_t Cust_CurrentXoNum = 0;  // his number
  std::int32_t Cust_AllWaysGuarded = 0;  // card guarded at all times
  bool Cust_IsValidContract = false;  // the contract is valid
  TDateTime Cust_ContractExpireDate = 0;  // contract end
  std::int32_t Cust_TZDisArmId = 0;  // time zone of allowed disarming
  std::int32_t Cust_TZTroubleId = 0;  // time zone of trouble supervision
  std::int32_t Cust_DeltaTime = 0;  // time offset of the card
  std::int32_t Cust_LsatEventId = 0;  // last event id of the card
  std::int32_t Cust_Mode = 0;  // card mode
  std::int32_t RelNum = 0;  // relay number
  std::int32_t zoneId = 0;  // zone (partition) node id; -1 when none
  std::uint32_t Mask = 0;  // bit mask of zones or loops
  std::uint32_t Mode = 0;  // mode bits
  std::int32_t SlaveNum = 0;  // number of the slave device
  std::int32_t SlaveId = 0;  // its node id
  std::int32_t ShleifNum = 0;  // loop number
  std::int32_t ShleifId = 0;  // loop node id; -1 when none
  std::int32_t ShlType = 0;  // loop object type
  std::int32_t ShlSubType = 0;  // loop subtype
  std::int32_t MsgCode = 0;  // device message code (0 to 399) that selects the interpreter's reaction
  std::int32_t InitMsgCode = 0;  // message code as first decoded
  std::int32_t MsgId = 0;  // message id
  TDateTime MsgDT = 0;  // time of the message
  std::int32_t MHResult = 0;  // result of the handling
  std::int32_t MHExResult = 0;  // extended result
  std::int32_t Master_id = 0;  // node id of the master device
  std::int32_t MasterType = 0;  // its object type
  std::int32_t MasterSubtype = 0;  // its subtype
  std::uint32_t AlarmMask = 0;  // bit mask of loops in alarm
  std::int32_t ShleifCount = 0;  // number of loops
  std::int32_t ZoneCount = 0;  // number of zones
  std::uint32_t EventClass = 0;  // event class bits set by the interpreter, most often 0x40000, 0x41000, 0x42000 or 0x44000
  std::int32_t EventCode = 0;  // event code set by the interpreter
  std::int32_t AuxEventCode = 0;  // second event code
  std::uint32_t EventId = 0;  // id of the event written for the message
  std::int64_t PINCode = 0;  // key code or PIN in the message
  std::int32_t LoggedEventCount = 0;  // counter of events written for the message
  bool IsShifted = false;
  bool IsOperatorCmdAnswer = false;  // the message answers an operator command pending for the card
  bool IsTCShleif = false;  // the loop is a TC loop
  std::uint8_t CmdOrigin = 0;  // origin of the command
  std::int32_t QueryCmdCode = 0;  // code of that pending command
  void* AER = nullptr;  // pointer to an associated event record
  std::int32_t AlarmViewParam = 0;  // alarm display attributes
  std::int32_t AlarmtecCode = 0;  // technical code of the alarm
  std::uint32_t AlarmId = 0;  // id of the alarm raised or updated
  bool CanResetAlarm = false;  // the alarm may be reset
  std::int32_t TimeFailToAlarm = 0;  // fault-to-alarm time
  std::int32_t IP_Addr = 0;  // IPv4 address of the sender
  addr_t ChainAddress{};  // transport chain address of the sender
  bool Is_ppkOtv053 = false;  // set for panels of the Otv053 model
  bool IsAutoStateReqAnswer = false;  // answer to an automatic state request
  bool Is_ppk03tk9 = false;  // set for panels of the 03tk9 model
  bool Is_GPRS_Device = false;  // the sender is a GPRS device
  bool IsGadgetFormEnabled = false;  // operator dialog forms are enabled
  bool IsBranchCard = false;  // the card is a branch card
  bool UnknownZone = false;  // the zone is not identified
  bool HasSlave = false;  // a slave device is involved
  bool IsRFU = false;  // reserved
  bool SendCmdFromHandler = false;  // the handler itself sends a command
  bool SmartUpdateAlarmIsPresent = false;  // an alarm update was already made
  bool IsJustArmedLoopMask = false;  // the loop mask refers to loops just armed
  bool IsGZActionInProgress = false;  // an action of the rapid-response crew is in progress
  bool CanDropGZAction = false;  // that action may be dropped
  std::int32_t zoneNum = 0;  // zone number
  std::int32_t cmdCode = 0;  // command code
  std::array<std::uint8_t, 256> buf256{};  // raw message bytes
  std::string* AddInfo = nullptr;  // additional text
  std::int32_t ObjState = 0;  // new object state
  std::int32_t ObjStateEx = 0;  // new extended state
  std::int16_t ObjStateHw = 0;  // new hardware state
  std::int32_t SlaveType = 0;  // slave object type
  std::uint32_t UnDevStuff = 0;  // device-specific bits
  std::int32_t SpecMode = 0;  // special mode
  std::uint8_t* ShlStates = nullptr;  // pointer to a loop-state buffer
  std::uint64_t AppLink = 0;  // client link of the requesting application
  bool UseQueue = false;
  std::int32_t CandLUID = 0;  // candidate lookup id
  TCmdHead Head{};  // head of the client request that caused the message
  std::uint16_t AppCode = 0;  // application code of that client
};
static_assert(sizeof(TKrnMsgHandlerRec) == 702);
static_assert(offsetof(TKrnMsgHandlerRec, ComDevId) == 0);
static_assert(offsetof(TKrnMsgHandlerRec, ComDevType) == 4);
static_assert(offsetof(TKrnMsgHandlerRec, ComDevSubtype) == 8);
static_assert(offsetof(TKrnMsgHandlerRec, MKR_MasterId) == 12);
static_assert(offsetof(TKrnMsgHandlerRec, MKR_SlaveId) == 16);
static_assert(offsetof(TKrnMsgHandlerRec, hwConnectType) == 20);
static_assert(offsetof(TKrnMsgHandlerRec, PC_id) == 21);
static_assert(offsetof(TKrnMsgHandlerRec, OK_id) == 25);
static_assert(offsetof(TKrnMsgHandlerRec, OKType) == 29);
static_assert(offsetof(TKrnMsgHandlerRec, OKSubtype) == 33);
static_assert(offsetof(TKrnMsgHandlerRec, UT_id) == 37);
static_assert(offsetof(TKrnMsgHandlerRec, UT_num) == 41);
static_assert(offsetof(TKrnMsgHandlerRec, UTType) == 42);
static_assert(offsetof(TKrnMsgHandlerRec, UTSubtype) == 46);
static_assert(offsetof(TKrnMsgHandlerRec, QardoType) == 50);
static_assert(offsetof(TKrnMsgHandlerRec, OP_id) == 54);
static_assert(offsetof(TKrnMsgHandlerRec, OPType) == 58);
static_assert(offsetof(TKrnMsgHandlerRec, OPSubtype) == 62);
static_assert(offsetof(TKrnMsgHandlerRec, cust_id) == 66);
static_assert(offsetof(TKrnMsgHandlerRec, cust_num) == 70);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_ZoneNum) == 74);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_ClassId) == 78);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_SecsForCall) == 82);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_SecsForExit) == 86);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_TzId) == 90);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_TacticId) == 94);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_TimeFailToAlarm) == 98);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_Status) == 102);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_StatusEx) == 106);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_StatusUpdated) == 110);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_CurrentXoId) == 118);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_CurrentXoNum) == 122);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_AllWaysGuarded) == 126);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_IsValidContract) == 130);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_ContractExpireDate) == 131);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_TZDisArmId) == 139);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_TZTroubleId) == 143);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_DeltaTime) == 147);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_LsatEventId) == 151);
static_assert(offsetof(TKrnMsgHandlerRec, Cust_Mode) == 155);
static_assert(offsetof(TKrnMsgHandlerRec, RelNum) == 159);
static_assert(offsetof(TKrnMsgHandlerRec, zoneId) == 163);
static_assert(offsetof(TKrnMsgHandlerRec, Mask) == 167);
static_assert(offsetof(TKrnMsgHandlerRec, Mode) == 171);
static_assert(offsetof(TKrnMsgHandlerRec, SlaveNum) == 175);
static_assert(offsetof(TKrnMsgHandlerRec, SlaveId) == 179);
static_assert(offsetof(TKrnMsgHandlerRec, ShleifNum) == 183);
static_assert(offsetof(TKrnMsgHandlerRec, ShleifId) == 187);
static_assert(offsetof(TKrnMsgHandlerRec, ShlType) == 191);
static_assert(offsetof(TKrnMsgHandlerRec, ShlSubType) == 195);
static_assert(offsetof(TKrnMsgHandlerRec, MsgCode) == 199);
static_assert(offsetof(TKrnMsgHandlerRec, InitMsgCode) == 203);
static_assert(offsetof(TKrnMsgHandlerRec, MsgId) == 207);
static_assert(offsetof(TKrnMsgHandlerRec, MsgDT) == 211);
static_assert(offsetof(TKrnMsgHandlerRec, MHResult) == 219);
static_assert(offsetof(TKrnMsgHandlerRec, MHExResult) == 223);
static_assert(offsetof(TKrnMsgHandlerRec, Master_id) == 227);
static_assert(offsetof(TKrnMsgHandlerRec, MasterType) == 231);
static_assert(offsetof(TKrnMsgHandlerRec, MasterSubtype) == 235);
static_assert(offsetof(TKrnMsgHandlerRec, AlarmMask) == 239);
static_assert(offsetof(TKrnMsgHandlerRec, ShleifCount) == 243);
static_assert(offsetof(TKrnMsgHandlerRec, ZoneCount) == 247);
static_assert(offsetof(TKrnMsgHandlerRec, EventClass) == 251);
static_assert(offsetof(TKrnMsgHandlerRec, EventCode) == 255);
static_assert(offsetof(TKrnMsgHandlerRec, AuxEventCode) == 259);
static_assert(offsetof(TKrnMsgHandlerRec, EventId) == 263);
static_assert(offsetof(TKrnMsgHandlerRec, PINCode) == 267);
static_assert(offsetof(TKrnMsgHandlerRec, LoggedEventCount) == 275);
static_assert(offsetof(TKrnMsgHandlerRec, IsShifted) == 279);
static_assert(offsetof(TKrnMsgHandlerRec, IsOperatorCmdAnswer) == 280);
static_assert(offsetof(TKrnMsgHandlerRec, IsTCShleif) == 281);
static_assert(offsetof(TKrnMsgHandlerRec, CmdOrigin) == 282);
static_assert(offsetof(TKrnMsgHandlerRec, QueryCmdCode) == 283);
static_assert(offsetof(TKrnMsgHandlerRec, AER) == 287);
static_assert(offsetof(TKrnMsgHandlerRec, AlarmViewParam) == 295);
static_assert(offsetof(TKrnMsgHandlerRec, AlarmtecCode) == 299);
static_assert(offsetof(TKrnMsgHandlerRec, AlarmId) == 303);
static_assert(offsetof(TKrnMsgHandlerRec, CanResetAlarm) == 307);
static_assert(offsetof(TKrnMsgHandlerRec, TimeFailToAlarm) == 308);
static_assert(offsetof(TKrnMsgHandlerRec, IP_Addr) == 312);
static_assert(offsetof(TKrnMsgHandlerRec, ChainAddress) == 316);
static_assert(offsetof(TKrnMsgHandlerRec, Is_ppkOtv053) == 362);
static_assert(offsetof(TKrnMsgHandlerRec, IsAutoStateReqAnswer) == 363);
static_assert(offsetof(TKrnMsgHandlerRec, Is_ppk03tk9) == 364);
static_assert(offsetof(TKrnMsgHandlerRec, Is_GPRS_Device) == 365);
static_assert(offsetof(TKrnMsgHandlerRec, IsGadgetFormEnabled) == 366);
static_assert(offsetof(TKrnMsgHandlerRec, IsBranchCard) == 367);
static_assert(offsetof(TKrnMsgHandlerRec, UnknownZone) == 368);
static_assert(offsetof(TKrnMsgHandlerRec, HasSlave) == 369);
static_assert(offsetof(TKrnMsgHandlerRec, IsRFU) == 370);
static_assert(offsetof(TKrnMsgHandlerRec, SendCmdFromHandler) == 371);
static_assert(offsetof(TKrnMsgHandlerRec, SmartUpdateAlarmIsPresent) == 372);
static_assert(offsetof(TKrnMsgHandlerRec, IsJustArmedLoopMask) == 373);
static_assert(offsetof(TKrnMsgHandlerRec, IsGZActionInProgress) == 374);
static_assert(offsetof(TKrnMsgHandlerRec, CanDropGZAction) == 375);
static_assert(offsetof(TKrnMsgHandlerRec, zoneNum) == 376);
static_assert(offsetof(TKrnMsgHandlerRec, cmdCode) == 380);
static_assert(offsetof(TKrnMsgHandlerRec, buf256) == 384);
static_assert(offsetof(TKrnMsgHandlerRec, AddInfo) == 640);
static_assert(offsetof(TKrnMsgHandlerRec, ObjState) == 648);
static_assert(offsetof(TKrnMsgHandlerRec, ObjStateEx) == 652);
static_assert(offsetof(TKrnMsgHandlerRec, ObjStateHw) == 656);
static_assert(offsetof(TKrnMsgHandlerRec, SlaveType) == 658);
static_assert(offsetof(TKrnMsgHandlerRec, UnDevStuff) == 662);
static_assert(offsetof(TKrnMsgHandlerRec, SpecMode) == 666);
static_assert(offsetof(TKrnMsgHandlerRec, ShlStates) == 670);
static_assert(offsetof(TKrnMsgHandlerRec, AppLink) == 678);
static_assert(offsetof(TKrnMsgHandlerRec, UseQueue) == 686);
static_assert(offsetof(TKrnMsgHandlerRec, CandLUID) == 687);
static_assert(offsetof(TKrnMsgHandlerRec, Head) == 691);
static_assert(offsetof(TKrnMsgHandlerRec, AppCode) == 700);

#pragma pack(pop)

// Copied whole into packet records.
static_assert(std::is_trivially_copyable_v<TKrnMsgHandlerRec>);

}  // namespace qardoa::krn
