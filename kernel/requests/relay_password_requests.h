// Requests no card or dictionary touches: a message handed to another connected client
// with the sender's identity (64), a password checked against the policy (81) and a new
// password made by it (82).
#pragma once

#include <cstdint>
#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The target application code of a relay that any client takes.
inline constexpr std::uint16_t kRelayAnyApp = 65535;
// Relay failures, in the answer's status.
inline constexpr std::int32_t kRelayBadKind = 1;
inline constexpr std::int32_t kRelayNotSent = 2;

void ServeRelayToLink(TRequestContext& Ctx);
void ServeCheckPassword(TRequestContext& Ctx);
void ServeMakePassword(TRequestContext& Ctx);

std::span<const TRequestCaseRow> RelayPasswordCases();

}  // namespace qardoa::krn
