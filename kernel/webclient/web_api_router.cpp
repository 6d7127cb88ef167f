#include "kernel/webclient/web_api_router.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TWebApiRouterRecords {
  std::mutex Lock;
  std::vector<std::uint16_t> Codes;
  std::atomic<bool> Answer{false};
};

TWebApiRouterRecords& WebApiRouterRecords() {
  static TWebApiRouterRecords records;
  return records;
}

}  // namespace

// pending: web-client protocol
bool WebApiMessageRouter(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  std::lock_guard lock(WebApiRouterRecords().Lock);
  WebApiRouterRecords().Codes.push_back(Code);
  return WebApiRouterRecords().Answer.load();
}

std::vector<std::uint16_t> TakeWebApiRouterCodes() {
  std::lock_guard lock(WebApiRouterRecords().Lock);
  return std::exchange(WebApiRouterRecords().Codes, {});
}

void SetWebApiRouterAnswer(bool Answer) { WebApiRouterRecords().Answer.store(Answer); }

// pending: web-client protocol
std::int32_t WebApiBuildRegistrationAnswer(const TLinkInfo&, const std::string&, std::int32_t, std::uint8_t*,
                                           std::int32_t, bool& ServiceLink) {
  ServiceLink = false;
  return 0;
}

}  // namespace qardoa::krn
