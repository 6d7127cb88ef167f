// What the data module records of operator logins: the result of an authentication and
// the ban alarms of a refused one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

// pending: kernel database module: core and start-up load
// Records the result of an authentication of a computer (its GUID text) and program.
std::int32_t xActionAfterAuth(TDM_44& DM, const std::string& Guid, std::int32_t ProgramCode, bool Success,
                              std::string& ErrorText);
// pending: kernel database module: core and start-up load
// Raises a ban alarm: kind 1 a banned login, kind 2 a login without the program right.
void xCreateAlarmBan(TDM_44& DM, std::int32_t Kind, const TLinkInfo& li, const std::string& UserName);

// The calls made so far, for the tests.
struct TLoginRecordCall {
  std::string What;  // "auth" or "ban"
  std::string Text;  // GUID or user name
  std::int32_t Value = 0;  // program code or ban kind
};
std::vector<TLoginRecordCall> TakeLoginRecordCalls();

}  // namespace qardoa::krn
