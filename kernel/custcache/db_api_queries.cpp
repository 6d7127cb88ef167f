#include "kernel/custcache/db_api_queries.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Customer, key-holder and access-zone caches
std::string IsBanConnect(TDbApiTransaction*, const TGuidBytes& Guid, std::int32_t ProgType) {
  NotePendingCall("IsBanConnect", {ProgType}, GuidToString(Guid));
  return PendingAnswer("IsBanConnect").Text;
}

// pending: Customer, key-holder and access-zone caches
std::int32_t ActionAfterAuth(TDbApiTransaction*, const TGuidBytes& Guid, std::int32_t ProgType,
                             std::int32_t LoginSucceeded, std::string& Message) {
  NotePendingCall("ActionAfterAuth", {ProgType, LoginSucceeded}, GuidToString(Guid));
  const TPendingAnswer answer = PendingAnswer("ActionAfterAuth");
  Message = answer.Text;
  return static_cast<std::int32_t>(answer.Value);
}

// pending: Customer, key-holder and access-zone caches
bool CreateAlarmBan(TDbApiTransaction*, const std::string& GuidText, std::int32_t ProgType,
                    std::int32_t AlarmType, const std::string& Ip, const std::string& CompName,
                    const std::string& Mac, std::string Login, const std::string& Ver,
                    const std::string& Info, std::int32_t UserId) {
  NotePendingCall("CreateAlarmBan", {ProgType, AlarmType, UserId},
                  GuidText + "|" + Ip + "|" + CompName + "|" + Mac + "|" + Login + "|" + Ver + "|" + Info);
  return PendingAnswer("CreateAlarmBan", 1).Value != 0;
}

}  // namespace qardoa::krn
