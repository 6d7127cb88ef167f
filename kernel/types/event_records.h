// Event records: the event lists, histories and archive layouts that go to workstations
// as raw bytes, the short Corra event record, refused passes and diary marks, and the
// in-memory records of the event tape and of operator commands. The wire records are
// packed; the in-memory ones (marked) never leave the process.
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
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// One event of an event list, 950 bytes on the wire whatever its texts hold.
struct TEvData {
  std::uint32_t id = 0;
  std::int32_t CUSTNUM = 0;  // customer number
  TDateTime Date_Time = 0;
  std::int32_t CODE = 0;  // event code
  std::int32_t ID_CUST = 0;  // customer card id
  std::int32_t EV_CLASS = 0;
  std::int32_t OBJ_ID = 0;  // device id
  std::int32_t USER_ID = 0;  // operator id
  std::int32_t MSG_ID = 0;  // device message id
  std::int32_t ID_XO = 0;  // person id
  TShortStr<200> fCODE_NAME{};
  TShortStr<100> fOBJ_NAME{};
  TShortStr<100> fUSER_NAME{};
  TShortStr<100> fADD_INFO{};
  TShortStr<200> fXO_NAME{};
  TShortStr<200> fADD_INFO2{};

  void SetCODE_NAME(std::string_view Value) { fCODE_NAME.Set(Value); }
  void SetOBJ_NAME(std::string_view Value) { fOBJ_NAME.Set(Value); }
  void SetUSER_NAME(std::string_view Value) { fUSER_NAME.Set(Value); }
  void SetADD_INFO(std::string_view Value) { fADD_INFO.Set(Value); }
  void SetXO_NAME(std::string_view Value) { fXO_NAME.Set(Value); }
  void SetADD_INFO2(std::string_view Value) { fADD_INFO2.Set(Value); }
};
static_assert(sizeof(TEvData) == 950);
static_assert(offsetof(TEvData, fCODE_NAME) == 44);
static_assert(offsetof(TEvData, fOBJ_NAME) == 245);
static_assert(offsetof(TEvData, fUSER_NAME) == 346);
static_assert(offsetof(TEvData, fADD_INFO) == 447);
static_assert(offsetof(TEvData, fXO_NAME) == 548);
static_assert(offsetof(TEvData, fADD_INFO2) == 749);

// TEvData with the zone number.
struct TEvData2 : TEvData {
  std::int32_t ZONENUM = 0;
};
static_assert(sizeof(TEvData2) == 954);

// The header of a daily event archive file, followed by Count records of SizeRec bytes.
struct TEvStart {
  static constexpr std::int32_t kEvDataSize = 950;
  static constexpr std::int32_t kEvData2Size = 954;

  bool Close = false;
  std::int32_t Count = 0;
  std::int32_t SizeRec = 0;  // 950 for TEvData, 954 for TEvData2
  TDateTime Date_Time = 0;
  std::uint32_t FirstId = 0;
  std::uint32_t LastId = 0;
  TShortStr<100> fPultName{};

  std::string GetPultName() const { return fPultName.Get(); }
  void SetPultName(std::string_view Value) { fPultName.Set(Value); }
  // The size tells the two layouts apart; any other size is no archive of these layouts.
  bool HoldsEvData() const noexcept { return SizeRec == kEvDataSize; }
  bool HoldsEvData2() const noexcept { return SizeRec == kEvData2Size; }
};
static_assert(sizeof(TEvStart) == 126);
static_assert(offsetof(TEvStart, fPultName) == 25);

// One event with all its texts, 1,324 bytes, at the offsets of the archive's TEvFIR.
struct TEventFullInfoRecord {
  std::uint32_t id = 0;
  std::int32_t ID_CUST = 0;
  std::int32_t CUSTNUM = 0;
  std::int32_t CustZoneNum = 0;
  TDateTime Date_Time = 0;
  std::int64_t EV_CLASS = 0;
  std::int32_t CODE = 0;
  TShortStr<255> fCODE_NAME{};
  std::int32_t OBJ_ID = 0;
  TShortStr<100> fOBJ_NAME{};
  std::int32_t USER_ID = 0;
  TShortStr<100> fUSER_NAME{};
  std::int32_t MSG_ID = 0;
  TShortStr<100> fADD_INFO{};
  std::int32_t ID_XO = 0;
  TShortStr<200> fXO_NAME{};
  TShortStr<255> fADD_INFO2{};
  TShortStr<255> fEv_Name{};

  std::string GetCODE_NAME() const { return fCODE_NAME.Get(); }
  void SetCODE_NAME(std::string_view Value) { fCODE_NAME.Set(Value); }
  std::string GetOBJ_NAME() const { return fOBJ_NAME.Get(); }
  void SetOBJ_NAME(std::string_view Value) { fOBJ_NAME.Set(Value); }
  std::string GetUSER_NAME() const { return fUSER_NAME.Get(); }
  void SetUSER_NAME(std::string_view Value) { fUSER_NAME.Set(Value); }
  std::string GetADD_INFO() const { return fADD_INFO.Get(); }
  void SetADD_INFO(std::string_view Value) { fADD_INFO.Set(Value); }
  std::string GetXO_NAME() const { return fXO_NAME.Get(); }
  void SetXO_NAME(std::string_view Value) { fXO_NAME.Set(Value); }
  std::string GetADD_INFO2() const { return fADD_INFO2.Get(); }
  void SetADD_INFO2(std::string_view Value) { fADD_INFO2.Set(Value); }
  std::string GetEv_Name() const { return fEv_Name.Get(); }
  void SetEv_Name(std::string_view Value) { fEv_Name.Set(Value); }
};
static_assert(sizeof(TEventFullInfoRecord) == 1324);
static_assert(offsetof(TEventFullInfoRecord, fCODE_NAME) == 36);
static_assert(offsetof(TEventFullInfoRecord, OBJ_ID) == 292);
static_assert(offsetof(TEventFullInfoRecord, USER_ID) == 397);
static_assert(offsetof(TEventFullInfoRecord, MSG_ID) == 502);
static_assert(offsetof(TEventFullInfoRecord, ID_XO) == 607);
static_assert(offsetof(TEventFullInfoRecord, fADD_INFO2) == 812);
static_assert(offsetof(TEventFullInfoRecord, fEv_Name) == 1068);

// A short event record of the Corra request set.
struct TcrrEventRec {
  std::int32_t ID = 0;
  std::int32_t obj_id = 0;
  std::int32_t USER_ID = 0;
  std::int32_t CODE = 0;
  std::int32_t MSG_ID = 0;
  std::int32_t Ev_Class = 0;
  std::int32_t CustId = 0;
  std::int32_t XOId = 0;
  TShortStr<64> fAddInfo{};

  std::string GetAddInfo() const { return fAddInfo.Get(); }
  void SetAddInfo(std::string_view Value) { fAddInfo.Set(Value); }
};
static_assert(sizeof(TcrrEventRec) == 97);

// One refused pass at an access point.
struct TPassErrorInfo {
  std::int32_t ID_XO = 0;
  std::int32_t OBJ_ID = 0;
  std::int32_t AZ_ID = 0;  // access zone id
  TShortStr<64> fAZ_NAME{};
  TDateTime Date_Time = 0;
  std::int64_t CODE = 0;
  std::int32_t id_key = 0;
  TShortStr<50> fxoName{};  // first name
  TShortStr<100> fxoSurname{};
  TShortStr<50> fxoPatr{};  // patronymic
  TShortStr<64> fAddInfo{};

  void SetAZ_NAME(std::string_view Value) { fAZ_NAME.Set(Value); }
  void SetxoName(std::string_view Value) { fxoName.Set(Value); }
  void SetxoSurname(std::string_view Value) { fxoSurname.Set(Value); }
  void SetxoPatr(std::string_view Value) { fxoPatr.Set(Value); }
  std::string GetAddInfo() const { return fAddInfo.Get(); }
  void SetAddInfo(std::string_view Value) { fAddInfo.Set(Value); }
};
static_assert(sizeof(TPassErrorInfo) == 365);
static_assert(offsetof(TPassErrorInfo, Date_Time) == 77);
static_assert(offsetof(TPassErrorInfo, fxoName) == 97);
static_assert(offsetof(TPassErrorInfo, fAddInfo) == 300);

// One mark of the maintenance diary.
struct TMarksDiaryInfoRecord {
  std::int32_t ID_MARK = 0;
  TDateTime Date_Time = 0;
  std::int32_t CustId = 0;
  TShortStr<15> fCUSTNUM{};  // customer number as text
  std::int32_t ID_XO = 0;
  TShortStr<200> fcomment{};
  TShortStr<200> fADRESS{};
  TShortStr<30> fPHONE{};

  std::string GetCUSTNUM() const { return fCUSTNUM.Get(); }
  void SetCUSTNUM(std::string_view Value) { fCUSTNUM.Set(Value); }
  void Setcomment(std::string_view Value) { fcomment.Set(Value); }
  void SetADRESS(std::string_view Value) { fADRESS.Set(Value); }
  void SetPHONE(std::string_view Value) { fPHONE.Set(Value); }
};
static_assert(sizeof(TMarksDiaryInfoRecord) == 469);
static_assert(offsetof(TMarksDiaryInfoRecord, fADRESS) == 237);
static_assert(offsetof(TMarksDiaryInfoRecord, fPHONE) == 438);

// The answer of one branch (customer card) to an operator command.
struct TAnswerArr {
  std::int32_t CardId = 0;
  std::int32_t OldStatus = 0;
  std::int32_t OldStatusEx = 0;
  TDateTime OldDateTime = 0;
  std::int32_t NewStatus = 0;
  std::int32_t NewStatusEx = 0;
  TDateTime NewDateTime = 0;
  std::int32_t ResultCode = 0;
  bool IsGood = false;  // the branch answered as asked
  bool IsBranch = false;  // the card is a branch card
};
static_assert(sizeof(TAnswerArr) == 42);

// A device message an operator injects as if the device had sent it.
struct TSimulatedMessageRecord {
  static constexpr std::int32_t kMsgBufSize = 256;

  std::int32_t OK_id = 0;  // receiving controller
  std::uint64_t PortHandle = 0;  // port handle of the device library
  addr_t ChainAddress{};
  std::array<std::uint8_t, kMsgBufSize> MsgBuf{};
  std::int32_t MsgLen = 0;  // bytes used in MsgBuf

  // The used bytes; a length from outside is held to 0..256.
  std::span<const std::uint8_t> UsedBytes() const noexcept {
    const std::int32_t stored = MsgLen;
    const std::int32_t length = stored < 0 ? 0 : (stored > kMsgBufSize ? kMsgBufSize : stored);
    return {MsgBuf.data(), static_cast<std::size_t>(length)};
  }
};
static_assert(sizeof(TSimulatedMessageRecord) == 318);
static_assert(offsetof(TSimulatedMessageRecord, MsgBuf) == 58);
static_assert(offsetof(TSimulatedMessageRecord, MsgLen) == 314);

// An index entry of the operator commands waiting for answers.
struct TOperEventHWIdxRec {
  std::int32_t OPid = 0;  // device id
  std::int32_t ShleifId = 0;  // loop id
  std::int32_t CmdCode = 0;
  std::int32_t QardoCardId = 0;
  std::int32_t MainIdx = 0;  // index of the command in the main list
};
static_assert(sizeof(TOperEventHWIdxRec) == 20);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TEvData> = true;
template <>
inline constexpr bool kPlainBytesRecord<TEvData2> = true;
template <>
inline constexpr bool kPlainBytesRecord<TEventFullInfoRecord> = true;
template <>
inline constexpr bool kPlainBytesRecord<TcrrEventRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TPassErrorInfo> = true;
template <>
inline constexpr bool kPlainBytesRecord<TMarksDiaryInfoRecord> = true;
template <>
inline constexpr bool kPlainBytesRecord<TSimulatedMessageRecord> = true;

// The event tape (kernel/alarms/event_tape.h).
class TkrnLocalEventsTable;
using PLocalEventTable = TkrnLocalEventsTable*;

// The state of the local event table; in memory only.
struct TLocalEventsStatusRec {
  std::int32_t LEs_Count = 0;  // events held
  std::int32_t LEs_Capacity = 0;
  PLocalEventTable LocalEvents = nullptr;
  std::uint32_t MaxEventId = 0;
  std::uint32_t MaxVisibleEventId = 0;  // highest id shown to workstations
};

using TBranchStatesArray = std::vector<TAnswerArr>;

// An operator command waiting for the answers of a device's branches: a node of a doubly
// linked list; in memory only.
struct TOperEventRec {
  std::int32_t QardoCardId = 0;
  std::int32_t CmdCode = 0;
  std::int32_t OPid = 0;  // device id
  std::int32_t ShleifId = 0;  // loop id
  TDateTime LoggedAt = 0;
  void* GadgetForm = nullptr;
  void* AER = nullptr;
  TBranchStatesArray Answers;
  std::int32_t UsingCount = 0;  // users of the node
  TOperEventRec* prev = nullptr;
  TOperEventRec* next = nullptr;
};
using POperEventRec = TOperEventRec*;

}  // namespace qardoa::krn
