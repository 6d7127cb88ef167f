#include "kernel/requests/request_server_support.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "kernel/requests/server_msg_handler.h"

namespace qardoa::krn {

namespace {

std::atomic<bool> gRegistrationAnswer{true};
std::atomic<std::int32_t> gRefreshReactListCount{0};

struct TSupportRecords {
  std::mutex Lock;
  std::vector<std::int16_t> SecondPieceCodes;
  std::vector<TLinkDownCall> LinkDowns;
};

TSupportRecords& SupportRecords() {
  static TSupportRecords records;
  return records;
}

}  // namespace

// pending: request-server support
bool CheckRegistration(TCorraNetServerMsgHandler&) { return gRegistrationAnswer.load(); }

void SetCheckRegistrationAnswer(bool Answer) { gRegistrationAnswer.store(Answer); }

// pending: request-server support
bool ApplyAppTypeChange(TCorraNetServerMsgHandler&, std::int16_t AppCode, TLinkInfo& li) {
  if (AppCode <= 0 || AppCode == li.appType) return false;
  li.appType = AppCode;
  return true;
}

// pending: request-server support
bool ServerMessageHandler_p1(TCorraNetMessage& msg, TCorraNetMessage&, TLinkInfo&, const std::uint8_t*,
                             std::int32_t, TDM_44*, TKrnMemoryStream&, TKrnMemoryStream&, const std::string&,
                             std::int32_t, bool&) {
  const std::int16_t code = msg.kod;
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().SecondPieceCodes.push_back(code);
  return false;
}

std::vector<std::int16_t> TakeSecondPieceCodes() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().SecondPieceCodes, {});
}

// pending: vehicles, maps and miscellaneous database operations
void RefreshActiveOrgReactList(TDM_44*) { gRefreshReactListCount.fetch_add(1); }

std::int32_t RefreshActiveOrgReactListCount() { return gRefreshReactListCount.load(); }

// pending: replicator link
void ReplStatesLinkDown(std::uint64_t Link) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().LinkDowns.push_back({"TReplStates", std::to_string(Link)});
}

// pending: outside-system links
void i_Wardex_LinkDown(const std::string& HostName, const std::string& AuthKey, TDM_44*) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().LinkDowns.push_back({"i_Wardex_LinkDown", HostName + "|" + AuthKey});
}

std::vector<TLinkDownCall> TakeLinkDownCalls() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().LinkDowns, {});
}

}  // namespace qardoa::krn
