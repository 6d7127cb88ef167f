// The live feed's calls as the request handlers make them, collected through the feed's trace.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "kernel/feeds/feed_environment.h"

namespace qardoa::krn::testing {

struct TFeedCallLog {
  std::mutex Lock;
  std::vector<TEventFeedCall> Calls;
};
inline TFeedCallLog& FeedCallLog() {
  static TFeedCallLog log;
  return log;
}

inline std::vector<TEventFeedCall> TakeEventFeedCalls() {
  std::lock_guard lock(FeedCallLog().Lock);
  return std::exchange(FeedCallLog().Calls, {});
}

// Replaces the feed environment with one that records each call.
inline void TraceEventFeedCalls() {
  TFeedEnvironment env;
  env.OnEventFeedCall = [](const TEventFeedCall& Call) {
    std::lock_guard lock(FeedCallLog().Lock);
    FeedCallLog().Calls.push_back(Call);
  };
  SetFeedEnvironment(std::move(env));
}

}  // namespace qardoa::krn::testing
