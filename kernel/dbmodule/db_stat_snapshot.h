// The lists of monitoring rows the data module reads (the records are the shared ones of
// kernel/types) and the bits of a statistics snapshot's mode; a NULL column reads as 0 or
// an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/db_monitor_records.h"

namespace qardoa::krn {

using TDBConnections = std::vector<TDBConnection>;
using TDBTransactions = std::vector<TDBTransaction>;
using TDBStatements = std::vector<TDBStatement>;

// The bits of a snapshot's mode.
inline constexpr std::int32_t kDBStatLogSummary = 1;
inline constexpr std::int32_t kDBStatLogConnections = 2;
inline constexpr std::int32_t kDBStatLogOldest = 4;
inline constexpr std::int32_t kDBStatLogTransactions = 8;
inline constexpr std::int32_t kDBStatDetailedLog = 16;
inline constexpr std::int32_t kDBStatXml = 256;

}  // namespace qardoa::krn
