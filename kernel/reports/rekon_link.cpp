#include "kernel/reports/rekon_link.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TRekonLinkRecords {
  std::mutex Lock;
  std::vector<std::uint16_t> Codes;
  std::atomic<bool> Answer{false};
};

TRekonLinkRecords& RekonLinkRecords() {
  static TRekonLinkRecords records;
  return records;
}

}  // namespace

// pending: timed tasks and reports
bool RekonRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  std::lock_guard lock(RekonLinkRecords().Lock);
  RekonLinkRecords().Codes.push_back(Code);
  return RekonLinkRecords().Answer.load();
}

std::vector<std::uint16_t> TakeRekonRequestCodes() {
  std::lock_guard lock(RekonLinkRecords().Lock);
  return std::exchange(RekonLinkRecords().Codes, {});
}

void SetRekonRequestAnswer(bool Answer) { RekonLinkRecords().Answer.store(Answer); }

}  // namespace qardoa::krn
