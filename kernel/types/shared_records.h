// Small records many kernel routines pass around: integer tuples, one 64-bit value seen
// five ways, the description of a global parameter, report forms and timed reports as the
// kernel loads them, a row of the user-action log and of a controller list, a pending
// reconnect, the header of an application tracker packet, and the small enumerations of
// the kernel's dialogues with workstations. Packed except TRecNew and TTaskReConn; records
// holding texts live in memory only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

struct T2IntRec {
  std::int32_t I0 = 0, I1 = 0;
};
static_assert(sizeof(T2IntRec) == 8);

struct T3IntRec {
  std::int32_t I0 = 0, I1 = 0, I2 = 0;
};
static_assert(sizeof(T3IntRec) == 12);

struct T4IntRec {
  std::int32_t I0 = 0, I1 = 0, I2 = 0, I3 = 0;
};
static_assert(sizeof(T4IntRec) == 16);

struct T2Int64Rec {
  std::int64_t I0 = 0, I1 = 0;
};
static_assert(sizeof(T2Int64Rec) == 16);

struct T3Int64Rec {
  std::int64_t I0 = 0, I1 = 0, I2 = 0;
};
static_assert(sizeof(T3Int64Rec) == 24);

// A code and its value.
struct TGuardParamInfo {
  std::int32_t id = 0;
  std::int32_t value = 0;
};
static_assert(sizeof(TGuardParamInfo) == 8);

// The same eight bytes seen as one int64, two int32 halves, four int16 words and the
// bytes themselves; ba is the storage, little-endian.
struct TI64Rec {
  std::array<std::uint8_t, 8> ba{};

  std::int64_t i64() const noexcept { return Read<std::int64_t>(0); }
  void Seti64(std::int64_t V) noexcept { Write(0, V); }
  std::int32_t i32_0() const noexcept { return Read<std::int32_t>(0); }
  void Seti32_0(std::int32_t V) noexcept { Write(0, V); }
  std::int32_t i32_1() const noexcept { return Read<std::int32_t>(4); }
  void Seti32_1(std::int32_t V) noexcept { Write(4, V); }
  std::int16_t i16_0() const noexcept { return Read<std::int16_t>(0); }
  void Seti16_0(std::int16_t V) noexcept { Write(0, V); }
  std::int16_t i16_1() const noexcept { return Read<std::int16_t>(2); }
  void Seti16_1(std::int16_t V) noexcept { Write(2, V); }
  std::int16_t i16_2() const noexcept { return Read<std::int16_t>(4); }
  void Seti16_2(std::int16_t V) noexcept { Write(4, V); }
  std::int16_t i16_3() const noexcept { return Read<std::int16_t>(6); }
  void Seti16_3(std::int16_t V) noexcept { Write(6, V); }

 private:
  template <class V>
  V Read(std::size_t Offset) const noexcept {
    V v;
    std::memcpy(&v, ba.data() + Offset, sizeof v);
    return v;
  }
  template <class V>
  void Write(std::size_t Offset, V Value) noexcept {
    std::memcpy(ba.data() + Offset, &Value, sizeof Value);
  }
};
static_assert(sizeof(TI64Rec) == 8);

struct TOtherRec {
  std::int32_t num = 0;
  TShortStr<23> fname{};
};
static_assert(sizeof(TOtherRec) == 28);

// One global parameter of the system with its description, as the parameter table of the
// database defines it.
struct TPrParam {
  std::int32_t id = 0;
  TShortStr<64> fPARLABEL{};
  std::int16_t PARTYPE = 0;  // value type
  std::int16_t groupId = 0;
  TShortStr<255> fPARVALUE{};
  TShortStr<80> fDESCRIPTION{};
  TShortStr<30> fTABLE_NAME{};       // dictionary table
  TShortStr<20> fKEY_FIELD_NAME{};   // key column of that table
  TShortStr<20> fDATA_FIELD_NAME{};  // text column of that table
  TShortStr<255> fSQL{};             // query for the value list
  std::int32_t MIN_VAL = 0;
  std::int32_t MAX_VAL = 0;
  std::int32_t PAR_VERSION = 0;
  TShortStr<255> fDEF_VALUE{};
  TShortStr<255> fDICT_VAL{};  // dictionary text of the value
};
static_assert(sizeof(TPrParam) == 1263);
static_assert(offsetof(TPrParam, fPARLABEL) == 4);
static_assert(offsetof(TPrParam, PARTYPE) == 69);
static_assert(offsetof(TPrParam, fPARVALUE) == 73);
static_assert(offsetof(TPrParam, fDESCRIPTION) == 329);
static_assert(offsetof(TPrParam, fTABLE_NAME) == 410);
static_assert(offsetof(TPrParam, fKEY_FIELD_NAME) == 441);
static_assert(offsetof(TPrParam, fDATA_FIELD_NAME) == 462);
static_assert(offsetof(TPrParam, fSQL) == 483);
static_assert(offsetof(TPrParam, MIN_VAL) == 739);
static_assert(offsetof(TPrParam, PAR_VERSION) == 747);
static_assert(offsetof(TPrParam, fDEF_VALUE) == 751);
static_assert(offsetof(TPrParam, fDICT_VAL) == 1007);

// A report form.
struct TBlankRec {
  std::int32_t ID_REPORT = 0;
  std::int32_t PROG_ID = 0;  // client program id
  std::int32_t REPORT_TYPE = 0;
  std::int32_t FORM_TYPE = 0;
  TShortStr<200> fREPORT_TITLE{};
  TShortStr<200> fREPORT_COMMENT{};
  std::int32_t REPORT_VERSION = 0;
  TShortStr<50> fFILENAME{};
  bool isReportLoaded = false;
};
static_assert(sizeof(TBlankRec) == 474);
static_assert(offsetof(TBlankRec, fREPORT_COMMENT) == 217);
static_assert(offsetof(TBlankRec, REPORT_VERSION) == 418);
static_assert(offsetof(TBlankRec, fFILENAME) == 422);
static_assert(offsetof(TBlankRec, isReportLoaded) == 473);

// A timed report.
struct TTimeReportRec {
  std::int32_t ID_TR = 0;
  std::int32_t TR_TYPE = 0;
  bool TR_ACTIVE = false;
  std::int32_t TR_REPORT = 0;         // report form id
  TDateTime TR_EXECTIME = 0;          // time of day to run
  TDateTime TR_LASTEXECTIME = 0;
  TShortStr<200> fTR_TITLE{};
  TShortStr<200> fTR_COMMENT{};
  std::int32_t INT_PARAM1 = 0;
  TShortStr<100> fSTR_PARAM2{};
  std::int32_t TR_USER_TYPE = 0;
  std::int32_t PROG_NCN = 0;  // client program number
};
static_assert(sizeof(TTimeReportRec) == 544);
static_assert(offsetof(TTimeReportRec, TR_REPORT) == 9);
static_assert(offsetof(TTimeReportRec, TR_EXECTIME) == 13);
static_assert(offsetof(TTimeReportRec, fTR_TITLE) == 29);
static_assert(offsetof(TTimeReportRec, fTR_COMMENT) == 230);
static_assert(offsetof(TTimeReportRec, INT_PARAM1) == 431);
static_assert(offsetof(TTimeReportRec, fSTR_PARAM2) == 435);
static_assert(offsetof(TTimeReportRec, TR_USER_TYPE) == 536);

// An operative report.
struct TOperReportRec {
  std::int32_t ID_OR = 0;
  std::int32_t OR_TYPE = 0;
  std::int32_t OR_REPORT = 0;
  std::int32_t PROG_NCN = 0;
  TShortStr<200> fOR_TITLE{};
  TShortStr<200> fOR_COMMENT{};
  std::int32_t INT_PARAM1 = 0;
};
static_assert(sizeof(TOperReportRec) == 422);
static_assert(offsetof(TOperReportRec, fOR_COMMENT) == 217);
static_assert(offsetof(TOperReportRec, INT_PARAM1) == 418);

// One row of the user-action log.
struct TUserActionLogRec {
  std::int32_t ID_ACTION = 0;
  TDateTime DATE_TIME = 0;
  std::int32_t ID_PROG = 0;
  std::int32_t ID_COMP = 0;  // workstation id
  TShortStr<64> fCOMP_NAME{};
  std::int32_t ID_USER = 0;
  TShortStr<60> fUSER_NAME{};
  TShortStr<200> fACTION_TEXT{};
  std::int32_t OBJ_ID = 0;  // node id
  TShortStr<64> fPROG_NAME{};
};
static_assert(sizeof(TUserActionLogRec) == 420);
static_assert(offsetof(TUserActionLogRec, fCOMP_NAME) == 20);
static_assert(offsetof(TUserActionLogRec, ID_USER) == 85);
static_assert(offsetof(TUserActionLogRec, fACTION_TEXT) == 150);
static_assert(offsetof(TUserActionLogRec, OBJ_ID) == 351);
static_assert(offsetof(TUserActionLogRec, fPROG_NAME) == 355);

// A row of a controller list.
struct TKrnContrListRec {
  std::int32_t id = 0;
  std::int32_t STATUS = 0;
  TShortStr<200> fuserName{};

  std::string userName() const { return fuserName.Get(); }
  void SetuserName(std::string_view Value) { fuserName.Set(Value); }
};
static_assert(sizeof(TKrnContrListRec) == 209);

// The header of an application tracker packet; ArgSize argument bytes follow it.
struct TAppTracker_CS_Packet {
  std::uint32_t aID = 0;  // application id
  std::uint32_t rID = 0;  // request id
  std::uint8_t res = 0;
  std::uint16_t CmdMsgType = 0;
  std::uint16_t ArgSize = 0;
};
static_assert(sizeof(TAppTracker_CS_Packet) == 13);
static_assert(offsetof(TAppTracker_CS_Packet, CmdMsgType) == 9);
static_assert(offsetof(TAppTracker_CS_Packet, ArgSize) == 11);

#pragma pack(pop)

template <>
inline constexpr bool kPlainBytesRecord<TAppTracker_CS_Packet> = true;

struct TRecNew {
  std::int32_t id = 0;
  std::string title;
};

// A pending reconnect of a link.
struct TTaskReConn {
  std::int16_t type_ = 0;  // kind of link
  std::int32_t idx_ = 0;   // index of the link
  TDateTime dt_ = 0;       // time of the next reconnect
};

enum TDbmgrTransitCode : std::uint8_t { dtcEmpty, dtcBrenqAddCusts, dtcBrenqRemCusts };
enum TReportDesignerStates : std::uint8_t { rdsUnknown, rdsNew, rdsNewOnExist, rdsEdit, rdsDel };
enum TConfSearchType : std::uint8_t {
  stName,
  stPultNum,
  stGosNum,
  stSerial,
  stScript,
  stIP,
  stType,
  stCallGroup,
  stGPSID,
  stPhone,
};
enum TConfHWDragDropType : std::uint8_t { ddtMove, ddtConvert };
enum TConfNameSource : std::uint8_t { nsCust, nsDefault };
// Receiver states of a packet receiver: preamble, header with checksum, body with checksum.
enum TRxState : std::uint8_t {
  rsIdle,
  rsPreamble1,
  rsPreamble2,
  rsHeader,
  rsBody,
  rsGPS_t_TKState,
  rsGPS_t_data,
  rsGPS_t_Waiting_Data,
  rsGPS_Preamble1,
  rsGPS_Preamble2,
  rsGPS_Header,
  rsGPS_Body,
};
// Outcomes of that receiver.
enum TRxErrCode : std::uint8_t {
  rxeOk,
  rxeBadPreamble,
  rxeBadHeaderCS,
  rxeBadBodyCS,
  rxeBadPacketCRC,
  rxeTimeout,
  rxePacketReceived,
  rxeAckPacketReceived,
  rxeSentPacket,
  rxeGPS_t_TKStateReceived,
  rxeGPS_t_dataReceived,
  rxeGPS_dataReceived,
  rxeSlaveStateHasChanged,
};
enum TSelectOperGroupsFormType : std::uint8_t { ftRanges, ftYxol, ftVideocam, ftPrWardex };
enum TVariablesTypes : std::uint8_t { vtSkdContr };

}  // namespace qardoa::krn
