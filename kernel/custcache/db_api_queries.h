// Short statement sequences the data module runs for the login: the login-ban checks. They
// work on the caller's writing transaction (a data module passes its own), so this cache
// does not depend on the data module.
// pending: Customer, key-holder and access-zone caches
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/firebird_client.h"
#include "kernel/types/guid_text.h"

namespace qardoa::krn {

// A transaction of a data module as the helper queries use it.
class TDbApiTransaction {
 public:
  virtual ~TDbApiTransaction() = default;
  virtual bool Active() const noexcept = 0;
  virtual void Start() = 0;
  virtual void Commit() = 0;
  // The running transaction; raises when none runs.
  virtual TFbTransaction& Handle() = 0;
};

// The ban message of the workstation and program; empty when not banned.
std::string IsBanConnect(TDbApiTransaction* Query, const TGuidBytes& Guid, std::int32_t ProgType);
// Counts a failed login (resets on success); the count, and the ban message once the limit
// is reached.
std::int32_t ActionAfterAuth(TDbApiTransaction* Query, const TGuidBytes& Guid,
                             std::int32_t ProgType, std::int32_t LoginSucceeded,
                             std::string& Message);
// Writes the BAN_ALARM_INFO row and its event.
bool CreateAlarmBan(TDbApiTransaction* Query, const std::string& GuidText, std::int32_t ProgType,
                    std::int32_t AlarmType, const std::string& Ip, const std::string& CompName,
                    const std::string& Mac, std::string Login, const std::string& Ver,
                    const std::string& Info, std::int32_t UserId);

}  // namespace qardoa::krn
