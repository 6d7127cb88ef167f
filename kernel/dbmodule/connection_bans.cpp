// Bans of client computers after failed logins: the data module's guards around the
// database's ban bookkeeping. An all-zero GUID is no computer: nothing is asked.
#include <algorithm>
#include <exception>
#include <string>

#include "kernel/custcache/db_api_queries.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/guid_text.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

namespace {

bool IsEmptyGuid(const TGuidBytes& Guid) {
  return std::all_of(Guid.begin(), Guid.end(), [](std::uint8_t B) { return B == 0; });
}

}  // namespace

std::string TDM_44::xBanConnect(const TGuidBytes& aGuid, std::int32_t aProg) {
  std::string result;
  try {
    if (!IsEmptyGuid(aGuid)) result = IsBanConnect(&xSTA_TA, aGuid, aProg);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xBanConnect"), E.what());
  }
  return result;
}

std::int32_t TDM_44::xActionAfterAuth(const TGuidBytes& aGuid, std::int32_t aProg, bool resAuth,
                                      std::string& errMsg) {
  errMsg.clear();
  std::int32_t result = 0;
  try {
    if (!IsEmptyGuid(aGuid)) result = ActionAfterAuth(&xSTA_TA, aGuid, aProg, resAuth ? 1 : 0, errMsg);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xBanConnect"), E.what());
  }
  return result;
}

bool TDM_44::xCreateAlarmBan(std::int32_t AlarmType, const TLinkInfo& li, const std::string& Login,
                             const std::string& Info) {
  bool result = false;
  try {
    const TGuidBytes guid = li.Guid;
    if (!IsEmptyGuid(guid))
      result = xCreateAlarmBan(AlarmType, static_cast<std::uint16_t>(li.appType), GuidToString(guid),
                               IPaddress2Str(static_cast<std::uint32_t>(li.ip)), li.GetHostName(), li.GetVersion(),
                               Login, Info);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xBanConnect"), E.what());
  }
  return result;
}

bool TDM_44::xCreateAlarmBan(std::int32_t AlarmType, std::uint16_t ProgType, const std::string& Guid,
                             const std::string& IP, const std::string& CompName, const std::string& Version,
                             const std::string& Login, const std::string& Info) {
  bool result = false;
  try {
    if (!Guid.empty())
      result = CreateAlarmBan(&xSTA_TA, Guid, ProgType, AlarmType, IP, CompName, "", Login, Version, Info, -1);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xBanConnect"), E.what());
  }
  return result;
}

}  // namespace qardoa::krn
