// The second level of the RT message decoder as data: what a message's first two bytes make
// of the record, given the card state the record was filled with.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// One row of the level-2 table: the first byte, a range of the second (-1 for any), the
// message code, event class (0 keeps the record's) and event code (0 keeps it).
enum class TRtRule : std::uint8_t {
  Plain,        // the row as it stands
  StateTable,   // then table S by the extended state
  Alarm,        // the alarm mapping by the extended state
  Key,          // a key code: PINCode from the second byte, access check
  Restore,      // (1, 0): restoration, by the card state
  Arm,          // (1, 1): armed, by the card state
  Code14,       // first byte 14
  NotInterpreted,
};

struct TRtLevel2Row {
  std::uint8_t First;
  std::int16_t SecondFrom;
  std::int16_t SecondTo;
  std::int32_t MsgCode;
  std::uint32_t EventClass;
  std::int32_t EventCode;
  bool KeepMask;
  TRtRule Rule;
};

// One row of table S: an extended card state and the message code it gives.
struct TRtStateRow {
  std::int32_t StatusEx;
  std::int32_t MsgCode;
};

std::span<const TRtLevel2Row> RtLevel2Table();
std::span<const TRtStateRow> RtStateTable();

struct TRtLevel2Decision {
  bool Interpreted = true;
  bool Refill = false;  // fill the record again before interpreting
  bool KeepMask = false;
  bool KeyCheck = false;
  std::int32_t MsgCode = 0;
  std::uint32_t EventClass = 0;
  std::int32_t EventCode = 0;
  std::int32_t CmdCode = 0;
};

// The row of the table for the two bytes, applied to the record's card state.
TRtLevel2Decision DecideRtLevel2(const TKrnMsgHandlerRec& MHR, std::uint8_t First, std::uint8_t Second);
// Subtypes whose RT messages go on to the second level.
bool IsRtLevel2Subtype(std::int32_t Subtype) noexcept;

}  // namespace qardoa::krn
