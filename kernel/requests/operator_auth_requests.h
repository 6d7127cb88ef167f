// Operator authorisation and profile requests: logging in on a registered workstation
// under the password policy, changing operator, logging out, storing the profile, handing
// the operator's rights to the request queue, looking an operator up by key, listing the
// logins, and the one-day and previous card passwords.
#pragma once

#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// Where the login request's fields lie after its 134-byte login block.
inline constexpr std::int32_t kAuthKindOffset = 134;
inline constexpr std::int32_t kAuthKeyOffset = 138;
inline constexpr std::int32_t kAuthNewPassLenOffset = 146;
inline constexpr std::int32_t kAuthNewPassOffset = 150;

void ServeSendXMLRights(TRequestContext& Ctx);
void ServeSendAutorization(TRequestContext& Ctx);
void ServeSendNewUserProfile(TRequestContext& Ctx);
void ServeSendRARMEXIT(TRequestContext& Ctx);
void ServeSendAutorizationByChange(TRequestContext& Ctx);
void ServeGetOperatorNameByKey(TRequestContext& Ctx);
void ServeGetOperatorsLogin(TRequestContext& Ctx);
void ServeGetOneDayPassword(TRequestContext& Ctx);
void ServeGetPrevPassword(TRequestContext& Ctx);

std::span<const TRequestCaseRow> OperatorAuthCases();

}  // namespace qardoa::krn
