// The database's monitoring rows as the data module reads them (MON$DATABASE,
// MON$ATTACHMENTS, MON$TRANSACTIONS, MON$STATEMENTS), one record per row; a NULL column
// reads as 0 or an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

struct TDBStat {
  std::string DATABASE_NAME;
  std::int16_t PAGE_SIZE = 0;
  std::int16_t ODS_MAJOR = 0;
  std::int16_t ODS_MINOR = 0;
  std::int32_t OLDEST_TRANSACTION = 0;
  std::int32_t OLDEST_ACTIVE = 0;
  std::int32_t OLDEST_SNAPSHOT = 0;
  std::int32_t NEXT_TRANSACTION = 0;
  std::int32_t PAGE_BUFFERS = 0;
  std::int16_t SQL_DIALECT = 0;
  std::int16_t SHUTDOWN_MODE = 0;
  std::int32_t SWEEP_INTERVAL = 0;
  std::int16_t READ_ONLY = 0;
  std::int16_t FORCED_WRITES = 0;
  std::int16_t RESERVE_SPACE = 0;
  TDateTime CREATION_DATE = 0;
  std::int64_t PAGES = 0;
  std::int32_t STAT_ID = 0;
  std::int16_t BACKUP_STATE = 0;
};

struct TDBConnection {
  std::int32_t ATTACHMENT_ID = 0;
  std::int32_t SERVER_PID = 0;
  std::int16_t STATE = 0;
  std::string ATTACHMENT_NAME;
  std::string krnThread_Name;  // the kernel thread that registered this attachment id
  std::string USER;
  std::string ROLE;
  std::string REMOTE_PROTOCOL;
  std::string REMOTE_ADDRESS;
  std::int32_t REMOTE_PID = 0;
  std::int16_t CHARACTER_SET_ID = 0;
  TDateTime TIMESTAMP = 0;
  std::int16_t GARBAGE_COLLECTION = 0;
  std::string REMOTE_PROCESS;
  std::int32_t STAT_ID = 0;
};
using TDBConnections = std::vector<TDBConnection>;

struct TDBTransaction {
  std::int32_t TRANSACTION_ID = 0;
  std::int32_t ATTACHMENT_ID = 0;
  std::int16_t STATE = 0;
  TDateTime TIMESTAMP = 0;
  std::int32_t TOP_TRANSACTION = 0;
  std::int32_t OLDEST_TRANSACTION = 0;
  std::int32_t OLDEST_ACTIVE = 0;
  std::int16_t ISOLATION_MODE = 0;
  std::int16_t LOCK_TIMEOUT = 0;
  std::int16_t READ_ONLY = 0;
  std::int16_t AUTO_COMMIT = 0;
  std::int16_t AUTO_UNDO = 0;
  std::int32_t STAT_ID = 0;
};
using TDBTransactions = std::vector<TDBTransaction>;

struct TDBStatement {
  std::int32_t STATEMENT_ID = 0;
  std::int32_t ATTACHMENT_ID = 0;
  std::int32_t TRANSACTION_ID = 0;
  std::int16_t STATE = 0;
  TDateTime TIMESTAMP = 0;
  std::string SQL_TEXT;  // CR and LF removed from both ends
  std::int32_t STAT_ID = 0;
};
using TDBStatements = std::vector<TDBStatement>;

// The bits of a snapshot's mode.
inline constexpr std::int32_t kDBStatLogSummary = 1;
inline constexpr std::int32_t kDBStatLogConnections = 2;
inline constexpr std::int32_t kDBStatLogOldest = 4;
inline constexpr std::int32_t kDBStatLogTransactions = 8;
inline constexpr std::int32_t kDBStatDetailedLog = 16;
inline constexpr std::int32_t kDBStatXml = 256;

}  // namespace qardoa::krn
