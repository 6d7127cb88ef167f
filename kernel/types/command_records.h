// The records that carry a device command from its decision to its answer or expiry: an
// entry of the awaited-event list, a row of the outgoing command queue, and an awaited
// operator command tied to a dialog. All packed and, for their pointers and text
// references, in memory only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/device_records.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// One entry of the awaited-event list: a command waiting for its answer, an arming waiting
// for its confirmation, a trouble waiting to become an alarm. StartDt is set when the entry
// is made, FireDT is when it expires, CheckDT when the list looks at it next; tries,
// try_delay and LastTryDT count and space the repeated sends. Without a given wait,
// default_interval is 300.
struct TKrnEventHandlerRec {
  std::uint32_t EventId = 0;  // id of the event that started the wait
  std::int32_t EventCode = 0;  // event code awaited or raised
  std::int32_t pmCode = 0;  // device message code awaited
  std::int32_t aeEventCode = 0;  // code of the awaited event
  TShortStr<255> faeEventName{};  // display name of the awaited event
  TShortStr<64> fpass{};  // password or PIN text of the command
  TShortStr<255> fCmdInfo{};  // command description text
  std::int32_t Ev_tecCode = 0;  // technical code of the event
  std::int32_t ComDevId = 0;  // communication device node id
  std::int32_t ComDevType = 0;  // its object type
  std::int32_t ComDevSubtype = 0;  // its subtype
  std::int32_t MKR_MasterId = 0;  // master device of a radio chain
  std::int32_t MKR_SlaveId = 0;  // slave device of that chain
  std::int32_t DevId = 0;  // node id of the device the command is for
  std::int32_t PC_id = 0;  // central-station level node id
  std::int32_t OK_id = 0;  // OK-level node id
  std::int32_t OKType = 0;  // its object type
  std::int32_t OKSubtype = 0;  // its subtype
  std::int32_t UT_id = 0;  // UT-level node id
  std::int32_t UTType = 0;  // its object type
  std::int32_t UTSubtype = 0;  // its subtype
  std::int32_t QardoType = 0;  // protocol kind
  std::int32_t OP_id = 0;  // object device node id
  std::int32_t OPType = 0;  // its object type
  std::int32_t OPSubtype = 0;  // its subtype
  std::int64_t PIN = 0;  // key code or PIN
  std::int32_t cust_id = 0;  // customer card id
  std::int32_t Cust_ClassId = 0;  // card class
  std::int32_t cust_num = 0;  // card number
  std::int32_t Cust_SecsForCall = 0;  // entry delay
  std::int32_t Cust_SecsForExit = 0;  // exit delay
  std::int32_t Cust_TzId = 0;  // time zone id
  std::int32_t Cust_TacticId = 0;  // tactic id
  std::int32_t Cust_TimeFailToAlarm = 0;  // fault-to-alarm time
  std::int32_t Cust_Status = 0;  // card state
  std::int32_t Cust_StatusEx = 0;  // extended card state
  TDateTime Cust_StatusUpdated = 0;  // time of the card state
  std::int32_t Cust_CurrentXoId = 0;  // key holder now responsible
  std::int32_t Cust_CurrentXoNum = 0;  // his number
  std::int32_t Cust_AllWaysGuarded = 0;  // guarded at all times
  bool Cust_IsValidContract = false;  // contract valid
  TDateTime Cust_ContractExpireDate = 0;  // contract end
  std::int32_t Cust_TZDisArmId = 0;  // time zone of allowed disarming
  std::int32_t Cust_TZTroubleId = 0;  // time zone of trouble supervision
  std::int32_t Cust_DeltaTime = 0;  // time offset of the card
  std::int32_t Cust_LsatEventId = 0;  // last event id of the card
  std::int32_t Cust_Mode = 0;  // card mode
  std::int32_t RelNum = 0;  // relay number
  std::int32_t zoneId = 0;  // zone node id
  std::uint32_t Mask = 0;  // zone or loop bit mask
  std::int32_t SlaveNum = 0;  // slave device number
  std::int32_t SlaveId = 0;  // slave node id
  std::int32_t ShleifNum = 0;  // loop number
  std::int32_t ShleifId = 0;  // loop node id
  std::int32_t cmdCode = 0;  // command code
  std::int32_t CmdId = 0;  // command id
  TDateTime CmdDT = 0;  // time the command was issued
  std::int32_t CHResult = 0;  // result of the command
  std::int32_t CHExResult = 0;  // extended result
  std::uint32_t EventClass = 0;  // event class
  std::int64_t ravixport = 0;  // port handle in the device-transport library
  std::int32_t port = 0;  // port number
  std::uint16_t MixorPort = 0;  // Mixor controller port
  std::uint8_t MixorSess = 0;  // Mixor session number
  std::uint8_t MixorMode = 0;  // Mixor mode
  addr_t address{};  // transport chain address of the device
  std::int32_t tries = 0;  // tries counter
  std::int32_t try_delay = 0;  // delay between tries
  std::int32_t default_interval = 0;  // wait interval used when none is given
  std::int32_t CheckPeriod = 0;  // check period
  TDateTime CheckDT = 0;  // time of the next check
  TDateTime StartDt = 0;  // time the wait began
  TDateTime FireDT = 0;  // time the wait expires
  TDateTime LastTryDT = 0;  // time of the last try
  std::int32_t ZoneCount = 0;  // number of zones
  std::int32_t zoneNum = 0;  // zone number
  std::int32_t ShleifCount = 0;  // number of loops
  bool IsTCShleif = false;  // the loop is a TC loop
  std::uint8_t IsRarmCmd = 0;  // the command came from an operator workstation
  std::int32_t XOID = 0;  // key holder id
  std::int32_t MsgId = 0;  // message id
  std::uint64_t Link = 0;  // client link to answer
  void* Struct = nullptr;  // pointer to command-specific data
  void* ErrInfo = nullptr;  // pointer to error details
  std::vector<std::int32_t>* DevList = nullptr;  // ids of the devices concerned
  std::int32_t BranchMsgCount = 0;  // message counter of branch devices
  std::int32_t MHResult = 0;  // result of the message handling
  std::int32_t AlarmViewParam = 0;  // alarm display attributes
  std::int32_t AlarmtecCode = 0;  // technical code of the alarm
  std::int32_t LUID = 0;  // lookup id of the node
  std::int32_t versionCmd = 0;  // command version
  bool IsBranchCust = false;  // the card is a branch card
  bool UnknownZone = false;  // the zone is not identified
  TCmdHead Head{};  // head of the client request
  std::uint16_t AppCode = 0;  // application code of the client
  std::array<std::uint8_t, 256> TagBuf{};  // tag bytes
  union {
    std::int32_t timeOnSwitsh = 0;  // switch-on time
    std::int32_t flagCmd;           // command flags
  };

  std::string GetaeEventName() const { return faeEventName.Get(); }
  void SetaeEventName(std::string_view Value) { faeEventName.Set(Value); }
  std::string Getpass() const { return fpass.Get(); }
  void Setpass(std::string_view Value) { fpass.Set(Value); }
  std::string GetCmdInfo() const { return fCmdInfo.Get(); }
  void SetCmdInfo(std::string_view Value) { fCmdInfo.Set(Value); }
};
static_assert(sizeof(TKrnEventHandlerRec) == 1279);
static_assert(offsetof(TKrnEventHandlerRec, EventId) == 0);
static_assert(offsetof(TKrnEventHandlerRec, EventCode) == 4);
static_assert(offsetof(TKrnEventHandlerRec, pmCode) == 8);
static_assert(offsetof(TKrnEventHandlerRec, aeEventCode) == 12);
static_assert(offsetof(TKrnEventHandlerRec, faeEventName) == 16);
static_assert(offsetof(TKrnEventHandlerRec, fpass) == 272);
static_assert(offsetof(TKrnEventHandlerRec, fCmdInfo) == 337);
static_assert(offsetof(TKrnEventHandlerRec, Ev_tecCode) == 593);
static_assert(offsetof(TKrnEventHandlerRec, ComDevId) == 597);
static_assert(offsetof(TKrnEventHandlerRec, ComDevType) == 601);
static_assert(offsetof(TKrnEventHandlerRec, ComDevSubtype) == 605);
static_assert(offsetof(TKrnEventHandlerRec, MKR_MasterId) == 609);
static_assert(offsetof(TKrnEventHandlerRec, MKR_SlaveId) == 613);
static_assert(offsetof(TKrnEventHandlerRec, DevId) == 617);
static_assert(offsetof(TKrnEventHandlerRec, PC_id) == 621);
static_assert(offsetof(TKrnEventHandlerRec, OK_id) == 625);
static_assert(offsetof(TKrnEventHandlerRec, OKType) == 629);
static_assert(offsetof(TKrnEventHandlerRec, OKSubtype) == 633);
static_assert(offsetof(TKrnEventHandlerRec, UT_id) == 637);
static_assert(offsetof(TKrnEventHandlerRec, UTType) == 641);
static_assert(offsetof(TKrnEventHandlerRec, UTSubtype) == 645);
static_assert(offsetof(TKrnEventHandlerRec, QardoType) == 649);
static_assert(offsetof(TKrnEventHandlerRec, OP_id) == 653);
static_assert(offsetof(TKrnEventHandlerRec, OPType) == 657);
static_assert(offsetof(TKrnEventHandlerRec, OPSubtype) == 661);
static_assert(offsetof(TKrnEventHandlerRec, PIN) == 665);
static_assert(offsetof(TKrnEventHandlerRec, cust_id) == 673);
static_assert(offsetof(TKrnEventHandlerRec, Cust_ClassId) == 677);
static_assert(offsetof(TKrnEventHandlerRec, cust_num) == 681);
static_assert(offsetof(TKrnEventHandlerRec, Cust_SecsForCall) == 685);
static_assert(offsetof(TKrnEventHandlerRec, Cust_SecsForExit) == 689);
static_assert(offsetof(TKrnEventHandlerRec, Cust_TzId) == 693);
static_assert(offsetof(TKrnEventHandlerRec, Cust_TacticId) == 697);
static_assert(offsetof(TKrnEventHandlerRec, Cust_TimeFailToAlarm) == 701);
static_assert(offsetof(TKrnEventHandlerRec, Cust_Status) == 705);
static_assert(offsetof(TKrnEventHandlerRec, Cust_StatusEx) == 709);
static_assert(offsetof(TKrnEventHandlerRec, Cust_StatusUpdated) == 713);
static_assert(offsetof(TKrnEventHandlerRec, Cust_CurrentXoId) == 721);
static_assert(offsetof(TKrnEventHandlerRec, Cust_CurrentXoNum) == 725);
static_assert(offsetof(TKrnEventHandlerRec, Cust_AllWaysGuarded) == 729);
static_assert(offsetof(TKrnEventHandlerRec, Cust_IsValidContract) == 733);
static_assert(offsetof(TKrnEventHandlerRec, Cust_ContractExpireDate) == 734);
static_assert(offsetof(TKrnEventHandlerRec, Cust_TZDisArmId) == 742);
static_assert(offsetof(TKrnEventHandlerRec, Cust_TZTroubleId) == 746);
static_assert(offsetof(TKrnEventHandlerRec, Cust_DeltaTime) == 750);
static_assert(offsetof(TKrnEventHandlerRec, Cust_LsatEventId) == 754);
static_assert(offsetof(TKrnEventHandlerRec, Cust_Mode) == 758);
static_assert(offsetof(TKrnEventHandlerRec, RelNum) == 762);
static_assert(offsetof(TKrnEventHandlerRec, zoneId) == 766);
static_assert(offsetof(TKrnEventHandlerRec, Mask) == 770);
static_assert(offsetof(TKrnEventHandlerRec, SlaveNum) == 774);
static_assert(offsetof(TKrnEventHandlerRec, SlaveId) == 778);
static_assert(offsetof(TKrnEventHandlerRec, ShleifNum) == 782);
static_assert(offsetof(TKrnEventHandlerRec, ShleifId) == 786);
static_assert(offsetof(TKrnEventHandlerRec, cmdCode) == 790);
static_assert(offsetof(TKrnEventHandlerRec, CmdId) == 794);
static_assert(offsetof(TKrnEventHandlerRec, CmdDT) == 798);
static_assert(offsetof(TKrnEventHandlerRec, CHResult) == 806);
static_assert(offsetof(TKrnEventHandlerRec, CHExResult) == 810);
static_assert(offsetof(TKrnEventHandlerRec, EventClass) == 814);
static_assert(offsetof(TKrnEventHandlerRec, ravixport) == 818);
static_assert(offsetof(TKrnEventHandlerRec, port) == 826);
static_assert(offsetof(TKrnEventHandlerRec, MixorPort) == 830);
static_assert(offsetof(TKrnEventHandlerRec, MixorSess) == 832);
static_assert(offsetof(TKrnEventHandlerRec, MixorMode) == 833);
static_assert(offsetof(TKrnEventHandlerRec, address) == 834);
static_assert(offsetof(TKrnEventHandlerRec, tries) == 880);
static_assert(offsetof(TKrnEventHandlerRec, try_delay) == 884);
static_assert(offsetof(TKrnEventHandlerRec, default_interval) == 888);
static_assert(offsetof(TKrnEventHandlerRec, CheckPeriod) == 892);
static_assert(offsetof(TKrnEventHandlerRec, CheckDT) == 896);
static_assert(offsetof(TKrnEventHandlerRec, StartDt) == 904);
static_assert(offsetof(TKrnEventHandlerRec, FireDT) == 912);
static_assert(offsetof(TKrnEventHandlerRec, LastTryDT) == 920);
static_assert(offsetof(TKrnEventHandlerRec, ZoneCount) == 928);
static_assert(offsetof(TKrnEventHandlerRec, zoneNum) == 932);
static_assert(offsetof(TKrnEventHandlerRec, ShleifCount) == 936);
static_assert(offsetof(TKrnEventHandlerRec, IsTCShleif) == 940);
static_assert(offsetof(TKrnEventHandlerRec, IsRarmCmd) == 941);
static_assert(offsetof(TKrnEventHandlerRec, XOID) == 942);
static_assert(offsetof(TKrnEventHandlerRec, MsgId) == 946);
static_assert(offsetof(TKrnEventHandlerRec, Link) == 950);
static_assert(offsetof(TKrnEventHandlerRec, Struct) == 958);
static_assert(offsetof(TKrnEventHandlerRec, ErrInfo) == 966);
static_assert(offsetof(TKrnEventHandlerRec, DevList) == 974);
static_assert(offsetof(TKrnEventHandlerRec, BranchMsgCount) == 982);
static_assert(offsetof(TKrnEventHandlerRec, MHResult) == 986);
static_assert(offsetof(TKrnEventHandlerRec, AlarmViewParam) == 990);
static_assert(offsetof(TKrnEventHandlerRec, AlarmtecCode) == 994);
static_assert(offsetof(TKrnEventHandlerRec, LUID) == 998);
static_assert(offsetof(TKrnEventHandlerRec, versionCmd) == 1002);
static_assert(offsetof(TKrnEventHandlerRec, IsBranchCust) == 1006);
static_assert(offsetof(TKrnEventHandlerRec, UnknownZone) == 1007);
static_assert(offsetof(TKrnEventHandlerRec, Head) == 1008);
static_assert(offsetof(TKrnEventHandlerRec, AppCode) == 1017);
static_assert(offsetof(TKrnEventHandlerRec, TagBuf) == 1019);
static_assert(offsetof(TKrnEventHandlerRec, timeOnSwitsh) == 1275);
static_assert(offsetof(TKrnEventHandlerRec, flagCmd) == 1275);

// One row of the outgoing command queue of the device-transport sender.
struct TKrnCmdQueueHandlerRec {
  std::int32_t BSS_id = 0;  // base station node id
  std::int32_t OK_subtype = 0;  // OK-level subtype
  std::int32_t OK_id = 0;  // OK-level node id
  std::int32_t OP_subtype = 0;  // object device subtype
  std::int32_t OP_id = 0;  // object device node id
  std::int32_t CmdId = 0;  // command id (row of the command queue)
  std::int32_t custID = 0;  // customer card id
  std::int32_t cmdCode = 0;  // command code
  std::int32_t RelNumber = 0;  // relay number
  std::uint32_t CmdMask = 0;  // zone or loop bit mask
  std::int32_t STATUS = 0;  // queue status of the command
  std::int32_t Result = 0;  // result code
  std::int32_t tries = 0;  // tries made
  TDateTime LastTryDT = 0;  // time of the last try
  std::int32_t CmdSize = 0;  // bytes used in `CmdBuf`
  std::array<std::uint8_t, 256> CmdBuf{};  // command packet bytes
  void* AuxCmdBuf = nullptr;  // pointer to a longer packet (in memory only)
  std::uint64_t ravix_port = 0;  // port handle in the device-transport library
  std::int32_t ravix_res = 0;  // result of the last send through that library
  addr_t address{};  // transport chain address
  bool ControllerFailed = false;  // the controller reported a failure
  bool ControllerWasBusy = false;  // the controller was busy
  bool Use_X_Cmd = false;  // send in the extended form
  std::int32_t NMTIK = 0;  // NMTIK value of the device
  std::int32_t NMTWS = 0;  // NMTWS value of the device
  std::int32_t QardoType = 0;  // protocol kind
  std::int32_t mType = 0;  // message type
  std::uint8_t comport = 0;  // serial port number
  std::uint8_t ConMode = 0;  // connection mode
  std::int32_t custNum = 0;  // card number
  std::int32_t CUSTZONENUM = 0;  // zone number of the card
  std::int32_t MaxTryCnt = 0;  // maximum number of tries
  std::int32_t LUID = 0;  // lookup id of the node
  std::int32_t AuxCustId = 0;  // second card id
  TShortStr<31> fAuxTextInfo{};  // short text
  TShortStr<255> fCmdInfo{};  // command description text

  std::string GetAuxTextInfo() const { return fAuxTextInfo.Get(); }
  void SetAuxTextInfo(std::string_view Value) { fAuxTextInfo.Set(Value); }
  std::string GetCmdInfo() const { return fCmdInfo.Get(); }
  void SetCmdInfo(std::string_view Value) { fCmdInfo.Set(Value); }
  // The packet bytes in use: CmdSize clamped to 0..256.
  std::span<const std::uint8_t> UsedCmdBuf() const noexcept;
};
static_assert(sizeof(TKrnCmdQueueHandlerRec) == 715);
static_assert(offsetof(TKrnCmdQueueHandlerRec, BSS_id) == 0);
static_assert(offsetof(TKrnCmdQueueHandlerRec, OK_subtype) == 4);
static_assert(offsetof(TKrnCmdQueueHandlerRec, OK_id) == 8);
static_assert(offsetof(TKrnCmdQueueHandlerRec, OP_subtype) == 12);
static_assert(offsetof(TKrnCmdQueueHandlerRec, OP_id) == 16);
static_assert(offsetof(TKrnCmdQueueHandlerRec, CmdId) == 20);
static_assert(offsetof(TKrnCmdQueueHandlerRec, custID) == 24);
static_assert(offsetof(TKrnCmdQueueHandlerRec, cmdCode) == 28);
static_assert(offsetof(TKrnCmdQueueHandlerRec, RelNumber) == 32);
static_assert(offsetof(TKrnCmdQueueHandlerRec, CmdMask) == 36);
static_assert(offsetof(TKrnCmdQueueHandlerRec, STATUS) == 40);
static_assert(offsetof(TKrnCmdQueueHandlerRec, Result) == 44);
static_assert(offsetof(TKrnCmdQueueHandlerRec, tries) == 48);
static_assert(offsetof(TKrnCmdQueueHandlerRec, LastTryDT) == 52);
static_assert(offsetof(TKrnCmdQueueHandlerRec, CmdSize) == 60);
static_assert(offsetof(TKrnCmdQueueHandlerRec, CmdBuf) == 64);
static_assert(offsetof(TKrnCmdQueueHandlerRec, AuxCmdBuf) == 320);
static_assert(offsetof(TKrnCmdQueueHandlerRec, ravix_port) == 328);
static_assert(offsetof(TKrnCmdQueueHandlerRec, ravix_res) == 336);
static_assert(offsetof(TKrnCmdQueueHandlerRec, address) == 340);
static_assert(offsetof(TKrnCmdQueueHandlerRec, ControllerFailed) == 386);
static_assert(offsetof(TKrnCmdQueueHandlerRec, ControllerWasBusy) == 387);
static_assert(offsetof(TKrnCmdQueueHandlerRec, Use_X_Cmd) == 388);
static_assert(offsetof(TKrnCmdQueueHandlerRec, NMTIK) == 389);
static_assert(offsetof(TKrnCmdQueueHandlerRec, NMTWS) == 393);
static_assert(offsetof(TKrnCmdQueueHandlerRec, QardoType) == 397);
static_assert(offsetof(TKrnCmdQueueHandlerRec, mType) == 401);
static_assert(offsetof(TKrnCmdQueueHandlerRec, comport) == 405);
static_assert(offsetof(TKrnCmdQueueHandlerRec, ConMode) == 406);
static_assert(offsetof(TKrnCmdQueueHandlerRec, custNum) == 407);
static_assert(offsetof(TKrnCmdQueueHandlerRec, CUSTZONENUM) == 411);
static_assert(offsetof(TKrnCmdQueueHandlerRec, MaxTryCnt) == 415);
static_assert(offsetof(TKrnCmdQueueHandlerRec, LUID) == 419);
static_assert(offsetof(TKrnCmdQueueHandlerRec, AuxCustId) == 423);
static_assert(offsetof(TKrnCmdQueueHandlerRec, fAuxTextInfo) == 427);
static_assert(offsetof(TKrnCmdQueueHandlerRec, fCmdInfo) == 459);

// An awaited operator command tied to an operator dialog and to the answers of branch
// devices.
struct TKrnAlarmEventHandlerRec {
  std::uint32_t EventId = 0;  // event id
  std::int32_t EventCode = 0;  // event code
  std::int32_t Ev_tecCode = 0;  // technical code
  std::int32_t CommandCode = 0;  // command code
  std::int32_t STATUS = 0;  // status
  std::int32_t StatusExt = 0;  // extended status
  std::int32_t OK_subtype = 0;  // OK-level subtype
  std::int32_t OK_id = 0;  // OK-level node id
  std::int32_t OP_subtype = 0;  // object device subtype
  std::int32_t OP_id = 0;  // object device node id
  std::uint32_t CheckedMask = 0;  // mask of the bits checked so far
  std::uint32_t Mask = 0;  // bits awaited
  std::int32_t ShlCount = 0;  // number of loops
  std::int32_t ZoneCount = 0;  // number of zones
  std::int32_t Shl_id = 0;  // loop node id
  std::int32_t zoneId = 0;  // zone node id
  std::int32_t MsgId = 0;  // message id
  std::int32_t CardId = 0;  // customer card id
  std::int32_t XOID = 0;  // key holder id
  std::int32_t Result = 0;  // result code
  std::int32_t tries = 0;  // tries counter
  std::int32_t CheckPeriod = 0;  // check period
  TDateTime CheckDT = 0;  // time of the next check
  TDateTime FireDT = 0;  // time the wait expires
  TDateTime LoggingDT = 0;  // time of logging
  void* GadgetForm = nullptr;  // operator dialog object
  bool TimeIsUpdated = false;  // the times were updated
  bool FreeGadgetAfterEnd = false;  // free the dialog at the end
  bool IsShifted = false;
  bool IsTCShleif = false;  // TC loop
  std::int32_t GadgetFormMode = 0;  // dialog mode
  void* Answers = nullptr;  // states reported by branch devices
  void* OpCmdInfo = nullptr;  // pointer to the operator command data
  std::string* ErrMsg = nullptr;  // text shown on error
  std::string* SuccessfullMsg = nullptr;  // text shown on success
  std::string* UnSuccessfullMsg = nullptr;  // text shown on failure
  std::uint64_t xLink = 0;  // client link
};
static_assert(sizeof(TKrnAlarmEventHandlerRec) == 176);
static_assert(offsetof(TKrnAlarmEventHandlerRec, EventId) == 0);
static_assert(offsetof(TKrnAlarmEventHandlerRec, EventCode) == 4);
static_assert(offsetof(TKrnAlarmEventHandlerRec, Ev_tecCode) == 8);
static_assert(offsetof(TKrnAlarmEventHandlerRec, CommandCode) == 12);
static_assert(offsetof(TKrnAlarmEventHandlerRec, STATUS) == 16);
static_assert(offsetof(TKrnAlarmEventHandlerRec, StatusExt) == 20);
static_assert(offsetof(TKrnAlarmEventHandlerRec, OK_subtype) == 24);
static_assert(offsetof(TKrnAlarmEventHandlerRec, OK_id) == 28);
static_assert(offsetof(TKrnAlarmEventHandlerRec, OP_subtype) == 32);
static_assert(offsetof(TKrnAlarmEventHandlerRec, OP_id) == 36);
static_assert(offsetof(TKrnAlarmEventHandlerRec, CheckedMask) == 40);
static_assert(offsetof(TKrnAlarmEventHandlerRec, Mask) == 44);
static_assert(offsetof(TKrnAlarmEventHandlerRec, ShlCount) == 48);
static_assert(offsetof(TKrnAlarmEventHandlerRec, ZoneCount) == 52);
static_assert(offsetof(TKrnAlarmEventHandlerRec, Shl_id) == 56);
static_assert(offsetof(TKrnAlarmEventHandlerRec, zoneId) == 60);
static_assert(offsetof(TKrnAlarmEventHandlerRec, MsgId) == 64);
static_assert(offsetof(TKrnAlarmEventHandlerRec, CardId) == 68);
static_assert(offsetof(TKrnAlarmEventHandlerRec, XOID) == 72);
static_assert(offsetof(TKrnAlarmEventHandlerRec, Result) == 76);
static_assert(offsetof(TKrnAlarmEventHandlerRec, tries) == 80);
static_assert(offsetof(TKrnAlarmEventHandlerRec, CheckPeriod) == 84);
static_assert(offsetof(TKrnAlarmEventHandlerRec, CheckDT) == 88);
static_assert(offsetof(TKrnAlarmEventHandlerRec, FireDT) == 96);
static_assert(offsetof(TKrnAlarmEventHandlerRec, LoggingDT) == 104);
static_assert(offsetof(TKrnAlarmEventHandlerRec, GadgetForm) == 112);
static_assert(offsetof(TKrnAlarmEventHandlerRec, TimeIsUpdated) == 120);
static_assert(offsetof(TKrnAlarmEventHandlerRec, FreeGadgetAfterEnd) == 121);
static_assert(offsetof(TKrnAlarmEventHandlerRec, IsShifted) == 122);
static_assert(offsetof(TKrnAlarmEventHandlerRec, IsTCShleif) == 123);
static_assert(offsetof(TKrnAlarmEventHandlerRec, GadgetFormMode) == 124);
static_assert(offsetof(TKrnAlarmEventHandlerRec, Answers) == 128);
static_assert(offsetof(TKrnAlarmEventHandlerRec, OpCmdInfo) == 136);
static_assert(offsetof(TKrnAlarmEventHandlerRec, ErrMsg) == 144);
static_assert(offsetof(TKrnAlarmEventHandlerRec, SuccessfullMsg) == 152);
static_assert(offsetof(TKrnAlarmEventHandlerRec, UnSuccessfullMsg) == 160);
static_assert(offsetof(TKrnAlarmEventHandlerRec, xLink) == 168);

#pragma pack(pop)

}  // namespace qardoa::krn
