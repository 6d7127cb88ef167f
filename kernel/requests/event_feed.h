// Arithmetic of a link's event feed.
#pragma once

#include <cstdint>

namespace qardoa::krn {

// The last sent event id of a link before a feed: raised to Newest - EventsCount when that
// lies above it. The difference saturates at 0, so a depth above the newest id leaves the
// id as it is instead of wrapping round and silencing the feed.
constexpr std::uint32_t FeedLastEventId(std::uint32_t Newest, std::uint32_t EventsCount,
                                        std::uint32_t LastEventId) noexcept {
  const std::uint32_t start = Newest > EventsCount ? Newest - EventsCount : 0;
  return start > LastEventId ? start : LastEventId;
}

}  // namespace qardoa::krn
