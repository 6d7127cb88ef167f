#include "kernel/core/link_notices.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

std::mutex LinkFactsLock;
std::vector<TLinkFact> LinkFacts;

}  // namespace

// pending: kernel start-up
void ConnectFact(std::uint64_t Link) {
  std::lock_guard lock(LinkFactsLock);
  LinkFacts.push_back({Link, true});
}

// pending: kernel start-up
void DisconnectFact(std::uint64_t Link) {
  std::lock_guard lock(LinkFactsLock);
  LinkFacts.push_back({Link, false});
}

std::vector<TLinkFact> TakeLinkFacts() {
  std::lock_guard lock(LinkFactsLock);
  return std::exchange(LinkFacts, {});
}

}  // namespace qardoa::krn
