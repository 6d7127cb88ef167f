#include "kernel/feeds/event_feed_sends.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TFeedCalls {
  std::mutex Lock;
  std::vector<TEventFeedCall> Calls;
};

TFeedCalls& FeedCalls() {
  static TFeedCalls calls;
  return calls;
}

}  // namespace

// pending: database operations: client feeds
bool xSendAllAnotherEvent32(TDM_44&, std::uint64_t Link, std::int16_t AppType, std::uint32_t Count, bool Flag) {
  std::lock_guard lock(FeedCalls().Lock);
  FeedCalls().Calls.push_back({Link, AppType, Count, Flag});
  return true;
}

std::vector<TEventFeedCall> TakeEventFeedCalls() {
  std::lock_guard lock(FeedCalls().Lock);
  return std::exchange(FeedCalls().Calls, {});
}

}  // namespace qardoa::krn
