#include "kernel/integrations/replicator_link.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TReplicatorLinkRecords {
  std::mutex Lock;
  std::vector<std::uint16_t> Codes;
  std::vector<std::uint64_t> LinkDowns;
  std::atomic<bool> Answer{false};
};

TReplicatorLinkRecords& ReplicatorLinkRecords() {
  static TReplicatorLinkRecords records;
  return records;
}

}  // namespace

// pending: replicator link
bool ReplicatorRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                              TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  std::lock_guard lock(ReplicatorLinkRecords().Lock);
  ReplicatorLinkRecords().Codes.push_back(Code);
  return ReplicatorLinkRecords().Answer.load();
}

std::vector<std::uint16_t> TakeReplicatorRequestCodes() {
  std::lock_guard lock(ReplicatorLinkRecords().Lock);
  return std::exchange(ReplicatorLinkRecords().Codes, {});
}

void SetReplicatorRequestAnswer(bool Answer) { ReplicatorLinkRecords().Answer.store(Answer); }

// pending: replicator link
void ReplStatesLinkDown(std::uint64_t Link) {
  std::lock_guard lock(ReplicatorLinkRecords().Lock);
  ReplicatorLinkRecords().LinkDowns.push_back(Link);
}

std::vector<std::uint64_t> TakeReplStatesLinkDowns() {
  std::lock_guard lock(ReplicatorLinkRecords().Lock);
  return std::exchange(ReplicatorLinkRecords().LinkDowns, {});
}

}  // namespace qardoa::krn
