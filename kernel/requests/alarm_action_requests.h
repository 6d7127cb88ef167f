// An operator's reaction to an alarm of a card (takes it, sends a crew, closes it) and a
// patrol's confirmed visit: logged as events, the alarm dropped or updated by its
// attributes, the card state and the crew reaction cache brought up to date.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kernel/requests/request_dispatcher.h"
#include "kernel/requests/workstation_request_bodies.h"

namespace qardoa::krn {

// The card id of an action on a device without card.
inline constexpr std::int32_t kNoCardAction = -12345;
inline constexpr std::uint32_t kPatrolMarkClass = 0x40101000;

// The pot of the flag word (its second byte, 2 when 0) and its action flags (low byte).
std::int32_t ActionPot(std::int32_t FlagWord) noexcept;
std::int32_t ActionFlags(std::int32_t FlagWord) noexcept;

void ServeFixAlarmAction(TRequestContext& Ctx);
void ServeFixAlarmActionV2(TRequestContext& Ctx);
void ServeSetPatrolMark(TRequestContext& Ctx);

std::span<const TRequestCaseRow> AlarmActionCases();

}  // namespace qardoa::krn
