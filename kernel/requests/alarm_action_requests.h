// An operator's reaction to an alarm of a card (takes it, sends a crew, closes it) and a
// patrol's confirmed visit: logged as events, the alarm dropped or updated by its
// attributes, the card state and the crew reaction cache brought up to date.
//
// Request bodies (32-bit little-endian integers, text in Windows-1251):
//   1112: card, event code, flag word, text (body length - 24 bytes), second flag, object, alarm
//   1119: card, event code, flag word, text length n, n bytes of text, crew, object, alarm
//   1113: card, alarm, event code, loop number, text (the rest)
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The card id of an action on a device without card.
inline constexpr std::int32_t kNoCardAction = -12345;
inline constexpr std::uint32_t kPatrolMarkClass = 0x40101000;

struct TAlarmActionRequest {
  std::int32_t CustId = 0;
  std::int32_t EventCode = 0;
  std::int32_t FlagWord = 0;
  std::string Text;
  std::int32_t ObjId = 0;
  std::uint32_t AlarmId = 0;
};

// The pot of the flag word (its second byte, 2 when 0) and its action flags (low byte).
std::int32_t ActionPot(std::int32_t FlagWord) noexcept;
std::int32_t ActionFlags(std::int32_t FlagWord) noexcept;

void ServeFixAlarmAction(TRequestContext& Ctx);
void ServeFixAlarmActionV2(TRequestContext& Ctx);
void ServeSetPatrolMark(TRequestContext& Ctx);

std::span<const TRequestCaseRow> AlarmActionCases();

}  // namespace qardoa::krn
