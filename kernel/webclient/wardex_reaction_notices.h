// Notices to the protocol-2 web clients that crews or reaction organisations changed on
// alarms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/handler_records.h"

namespace qardoa::krn {

// pending: web-client protocol
// Sends the crew entry's changed and removed lists; nothing when both are empty.
void WardexNotyAlarmgzChanges(const std::string& ThreadName, const TRecExecReact& Entry);
// pending: web-client protocol
// Sends the organisation entry's lists to the Target web clients; the ids reached.
std::vector<std::int32_t> WardexNotyAlarmreactChanges(const std::string& ThreadName, const TRecExecReact& Entry,
                                                      const std::vector<std::int32_t>& Target);

}  // namespace qardoa::krn
