#include "kernel/webclient/wardex_api1.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void WardexAPI_1::SendMassTimeZoneModify(const Tabc& TimeZoneIds) {
  NotePendingCall("WardexAPI_1.SendMassTimeZoneModify", std::vector<std::int64_t>(TimeZoneIds.begin(), TimeZoneIds.end()));
}

}  // namespace qardoa::krn
