#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/core/rt_clock.h"

// The daily traffic statistics file: each device's bytes, address changes,
// session state and early session requests of the day, written as a
// tab-separated "ravixsvc.stat" into the dated log folder; the counters
// restart with each file.
namespace qardoa::devcore::netnode {

struct stat_entry {
  uint64_t id = 0;
  uint64_t tx = 0, rx = 0, addr_changes = 0;
  uint32_t in_session = 0;
  uint32_t sreq = 0, quick_sreq = 0;
};

// The file's text for the entries (in the order given).
std::string stats_text(const std::vector<stat_entry>& entries);

// Takes and resets every device's counters and writes the file for the
// date-time: 0, or -1 (logged).
int32_t flush_stats(const rt_datetime& when);

// One expiry of the 1 s timer: on the first check of a new day the day
// before is flushed, on a thread of its own.
void stats_date_check();

void create_statistics_timer();
void delete_statistics_timer();

}  // namespace qardoa::devcore::netnode
