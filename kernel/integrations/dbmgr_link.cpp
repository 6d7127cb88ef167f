#include "kernel/integrations/dbmgr_link.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TDbmgrLinkRecords {
  std::mutex Lock;
  std::vector<std::uint16_t> Codes;
  std::atomic<bool> Answer{false};
};

TDbmgrLinkRecords& DbmgrLinkRecords() {
  static TDbmgrLinkRecords records;
  return records;
}

}  // namespace

// pending: access-control, workstation, database-manager and replicator links
bool DbmgrRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  std::lock_guard lock(DbmgrLinkRecords().Lock);
  DbmgrLinkRecords().Codes.push_back(Code);
  return DbmgrLinkRecords().Answer.load();
}

std::vector<std::uint16_t> TakeDbmgrRequestCodes() {
  std::lock_guard lock(DbmgrLinkRecords().Lock);
  return std::exchange(DbmgrLinkRecords().Codes, {});
}

void SetDbmgrRequestAnswer(bool Answer) { DbmgrLinkRecords().Answer.store(Answer); }

}  // namespace qardoa::krn
