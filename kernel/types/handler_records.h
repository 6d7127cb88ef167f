// The message, command and awaited-event handler records of the kernel's own layout (the
// configuration-tree layout has its own), operator requests, crew reactions and their
// action tree, SMS notification phones and a few small records. In memory only: the
// reference fields point at data their owners keep; prev and next link records into lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/device_records.h"
#include "kernel/types/event_records.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

struct TAlarmEventHandlerRec;
using PAlarmEventHandlerRec = TAlarmEventHandlerRec*;

#pragma pack(push, 1)

struct TMsgHandlerRec {
  std::int32_t ComDevId = 0, ComDevType = 0, ComDevSubtype = 0;
  std::int32_t PC_id = 0;
  std::int32_t OK_id = 0, OKType = 0, OKSubtype = 0;
  std::int32_t UT_id = 0, UTType = 0, UTSubtype = 0;
  std::int32_t QardoType = 0;  // device type of the system
  std::int32_t OP_id = 0, OPType = 0, OPSubtype = 0;
  std::int32_t QardoCardId = 0;
  std::int32_t RelNum = 0;
  std::int32_t ZONEID = 0;
  std::uint32_t mask = 0;
  std::int32_t SlaveNum = 0, SlaveId = 0;
  std::int32_t ShleifNum = 0, ShleifId = 0;
  std::int32_t MsgCode = 0, MsgId = 0;
  TDateTime MsgDT = 0;
  std::int32_t MHResult = 0, MHExResult = 0;
  std::int32_t Master_id = 0, MasterType = 0, MasterSubtype = 0;
  std::uint32_t AlarmMask = 0;
  std::int32_t ShleifCount = 0, ZoneCount = 0;
  std::uint32_t EventClass = 0;
  std::int32_t EventCode = 0;
  std::uint32_t EventId = 0;
  std::int64_t PINCODE = 0;
  std::int32_t XO_id = 0;
  TShortStr<32> fpassword{};
  std::int32_t LastCmdSentPCId = 0;
  TDateTime LastSentCmdDT = 0;
  std::int32_t LoggedEventCount = 0;
  std::int32_t SecsForCall = 0, SecsForExit = 0, TimeFailToAlarm = 0;
  bool IsShifted = false, IsOperatorCmdAnswer = false, IsTCShleif = false;
  std::int32_t QueryCmdCode = 0;
  std::int32_t BSS_id = 0;
  TBranchStatesArray* Answers = nullptr;  // branch states, kept by their owner
  std::int32_t AlarmViewParam = 0;
  PAlarmEventHandlerRec AHR = nullptr;  // the awaited-event record
  bool UnknownZone = false;
  std::int16_t ZONENUM = 0;
  bool Is_ppkOtv053 = false, Is_ppkOtv053tk9 = false, Is_ppk03tk9 = false;
  bool IsGadgetFormEnabled = false, IsBranchCard = false, HasSlave = false, IsRFU = false;

  std::string password() const { return fpassword.Get(); }
  void Setpassword(const std::string& V) { fpassword.Set(V); }
};
static_assert(sizeof(TMsgHandlerRec) == 262);
static_assert(offsetof(TMsgHandlerRec, MsgDT) == 96);
static_assert(offsetof(TMsgHandlerRec, PINCODE) == 148);
static_assert(offsetof(TMsgHandlerRec, fpassword) == 160);
static_assert(offsetof(TMsgHandlerRec, LastCmdSentPCId) == 193);
static_assert(offsetof(TMsgHandlerRec, IsShifted) == 221);
static_assert(offsetof(TMsgHandlerRec, QueryCmdCode) == 224);
static_assert(offsetof(TMsgHandlerRec, Answers) == 232);
static_assert(offsetof(TMsgHandlerRec, AHR) == 244);
static_assert(offsetof(TMsgHandlerRec, ZONENUM) == 253);
static_assert(offsetof(TMsgHandlerRec, IsRFU) == 261);

struct TCmdHandlerRec {
  std::int32_t ComDevId = 0, ComDevType = 0, ComDevSubtype = 0;
  std::int32_t PC_id = 0;
  std::int32_t OK_id = 0, OKType = 0, OKSubtype = 0;
  std::int32_t UT_id = 0, UTType = 0, UTSubtype = 0;
  std::int32_t QardoType = 0;
  std::int32_t OP_id = 0, OPType = 0, OPSubtype = 0;
  std::int32_t QardoCardId = 0;
  std::int32_t RelNum = 0;
  std::int32_t ZONEID = 0;
  std::uint32_t mask = 0;
  std::int32_t SlaveNum = 0, SlaveId = 0;
  std::int32_t ShleifNum = 0, ShleifId = 0;
  std::int32_t CmdCode = 0, CmdId = 0;
  TDateTime CmdDT = 0;
  std::int32_t CHResult = 0, CHExResult = 0;
  std::uint32_t EventClass = 0;
  std::int32_t EventCode = 0;
  std::uint32_t EventId = 0;
  std::int32_t XO_id = 0;
  TShortStr<32> fpassword{};
  std::uint64_t port = 0;  // port handle of the device library
  addr_t address{};
  std::int32_t tries = 0;
  TDateTime LastTryDT = 0;
  PAlarmEventHandlerRec AHR = nullptr;
  std::int32_t ZoneCount = 0, ShleifCount = 0;

  std::string password() const { return fpassword.Get(); }
  void Setpassword(const std::string& V) { fpassword.Set(V); }
};
static_assert(sizeof(TCmdHandlerRec) == 243);
static_assert(offsetof(TCmdHandlerRec, CmdDT) == 96);
static_assert(offsetof(TCmdHandlerRec, fpassword) == 128);
static_assert(offsetof(TCmdHandlerRec, port) == 161);
static_assert(offsetof(TCmdHandlerRec, address) == 169);
static_assert(offsetof(TCmdHandlerRec, AHR) == 227);
static_assert(offsetof(TCmdHandlerRec, ShleifCount) == 239);

struct TAlarmEventHandlerRec {
  std::uint32_t EventId = 0;
  std::int32_t EventCode = 0, Ev_tecCode = 0, CommandCode = 0;
  std::int32_t status = 0, StatusExt = 0, LastCS = 0, LastCSExt = 0;
  std::int32_t OK_subtype = 0, OK_id = 0, OP_subtype = 0, OP_id = 0;
  std::uint32_t CheckedMask = 0, mask = 0;
  std::int32_t ShlCount = 0, ZoneCount = 0, Shl_id = 0, ShlNum = 0, ZONEID = 0;
  std::int32_t MsgId = 0, CardId = 0, XOid = 0, Result = 0;
  std::int32_t tries = 0;
  std::int32_t CheckPeriod = 0;
  TDateTime CheckDT = 0;    // time of the next check
  TDateTime FireDT = 0;     // time at which the wait expires
  TDateTime LoggingDT = 0;
  TDateTime LastCSUDT = 0;
  void* GadgetForm = nullptr;  // operator dialog object
  bool TimeIsUpdated = false, FreeGadgetAfterEnd = false, IsShifted = false;
  bool IsTCShleif = false, IsChangeRequested = false;
  std::int32_t GadgetFormMode = 0;
  std::int32_t SecsForCall = 0, SecsForExit = 0, TimeFailToAlarm = 0;
  TBranchStatesArray* Answers = nullptr;
  POperEventRec OpCmdInfo = nullptr;  // the operator command
  std::int64_t LastCSU_ID = 0;
  std::string* ErrMsg = nullptr;  // texts kept by their owner
  std::string* SuccessfullMsg = nullptr;
  std::string* UnSuccessfullMsg = nullptr;
  TShortStr<32> fpassword{};
  PAlarmEventHandlerRec prev = nullptr;
  PAlarmEventHandlerRec next = nullptr;

  std::string password() const { return fpassword.Get(); }
  void Setpassword(const std::string& V) { fpassword.Set(V); }
};
static_assert(sizeof(TAlarmEventHandlerRec) == 258);
static_assert(offsetof(TAlarmEventHandlerRec, CheckDT) == 100);
static_assert(offsetof(TAlarmEventHandlerRec, GadgetForm) == 132);
static_assert(offsetof(TAlarmEventHandlerRec, GadgetFormMode) == 145);
static_assert(offsetof(TAlarmEventHandlerRec, Answers) == 161);
static_assert(offsetof(TAlarmEventHandlerRec, LastCSU_ID) == 177);
static_assert(offsetof(TAlarmEventHandlerRec, ErrMsg) == 185);
static_assert(offsetof(TAlarmEventHandlerRec, fpassword) == 209);
static_assert(offsetof(TAlarmEventHandlerRec, prev) == 242);
static_assert(offsetof(TAlarmEventHandlerRec, next) == 250);

struct TAlarmEventHandlerIndexRec {
  std::int32_t CardId = 0;
  std::int32_t DeviceId = 0;
  std::int32_t EventCode = 0;
  PAlarmEventHandlerRec TimerRec = nullptr;
};
static_assert(sizeof(TAlarmEventHandlerIndexRec) == 20);

struct TOperReqsRec {
  std::int32_t id = 0;
  std::int32_t ReqType = 0;
  std::int32_t ObjId = 0;
  std::int32_t CustId = 0;
  std::int32_t XO_id = 0;
  std::int32_t ReqEvCode = 0;
  std::int64_t PIN = 0;
  TDateTime ReqDate = 0;
  std::int32_t ReqClass = 0;
  std::int32_t OperActionId = 0;
  std::int32_t InitialId = 0;  // first request of the chain
  std::int32_t Tag1 = 0;
  std::int32_t Tag2 = 0;
};
static_assert(sizeof(TOperReqsRec) == 60);
static_assert(offsetof(TOperReqsRec, ReqDate) == 32);

// One action of a rapid-response crew on an alarm.
struct TReactGzAlarmEventRec {
  TDateTime dt = 0;
  std::int32_t idOperator = 0;
  std::uint16_t action = 0;
  TShortStr<100> foperatorName{};
  TShortStr<200> fcomment{};

  std::string operatorName() const { return foperatorName.Get(); }
  void SetoperatorName(const std::string& V) { foperatorName.Set(V); }
  std::string comment() const { return fcomment.Get(); }
  void Setcomment(const std::string& V) { fcomment.Set(V); }
};
static_assert(sizeof(TReactGzAlarmEventRec) == 316);
static_assert(offsetof(TReactGzAlarmEventRec, foperatorName) == 14);
static_assert(offsetof(TReactGzAlarmEventRec, fcomment) == 115);

struct TSMSInformPnoneInfo {
  std::int32_t id_phone = 0;
  std::int32_t statusNotify = 0;
  std::int32_t codesNotify = 0;
  TShortStr<50> fphoneStr{};
  std::uint8_t status = 0;

  std::string phoneStr() const { return fphoneStr.Get(); }
  void SetphoneStr(const std::string& V) { fphoneStr.Set(V); }
};
static_assert(sizeof(TSMSInformPnoneInfo) == 64);
static_assert(offsetof(TSMSInformPnoneInfo, status) == 63);

enum Tused : std::uint8_t { uYes, uNo, uUnknown };

struct TQueryFreeKey {
  std::int64_t PinKeys = 0;
  Tused IsUsed = uUnknown;
};
static_assert(sizeof(TQueryFreeKey) == 9);

struct TShiftIdKey {
  std::int32_t oldId = 0;
  std::int32_t newid = 0;
  std::int64_t key1 = 0;
  std::int64_t key2 = 0;
};
static_assert(sizeof(TShiftIdKey) == 24);

struct TZoneStateFmtParamsRec {
  std::int32_t HLen = 0;
  std::int32_t PLen = 0;
  std::int32_t LLen = 0;
};
static_assert(sizeof(TZoneStateFmtParamsRec) == 12);

struct TTableNameRec {
  std::int32_t TypeId = 0;
  TShortStr<80> fTableName{};
  TShortStr<80> fTableNameType{};
  TShortStr<80> fTableComment{};

  std::string TableName() const { return fTableName.Get(); }
  void SetTableName(const std::string& V) { fTableName.Set(V); }
  std::string TableNameType() const { return fTableNameType.Get(); }
  void SetTableNameType(const std::string& V) { fTableNameType.Set(V); }
  std::string TableComment() const { return fTableComment.Get(); }
  void SetTableComment(const std::string& V) { fTableComment.Set(V); }
};
static_assert(sizeof(TTableNameRec) == 247);

#pragma pack(pop)

// The reaction action tree of a program.
struct TRecAlarmActionReact {
  std::uint32_t idAlarm = 0;
  std::int32_t idExec = 0;
  std::int32_t varInfo = 0;
};
struct TRecActionReact {
  std::uint8_t typeAction = 0;
  std::vector<TRecAlarmActionReact> arrInfo;
};
struct TRecExecReact {
  std::uint16_t typeExec = 0;
  std::vector<TRecActionReact> arrAct;
};
struct TRecProgActionReact {
  std::int16_t typeProg = 0;
  std::vector<TRecExecReact> arrExec;
};

}  // namespace qardoa::krn
