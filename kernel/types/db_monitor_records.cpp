#include "kernel/types/db_monitor_records.h"

#include <array>

#include "framework/base/format.h"

namespace qardoa::krn {

namespace {

using S = TDBStat;
constexpr std::array<TDbMonColumn<S>, 19> kDBStatColumns{{
    {"MON$DATABASE_NAME", &S::DATABASE_NAME},
    {"MON$PAGE_SIZE", &S::PAGE_SIZE},
    {"MON$ODS_MAJOR", &S::ODS_MAJOR},
    {"MON$ODS_MINOR", &S::ODS_MINOR},
    {"MON$OLDEST_TRANSACTION", &S::OLDEST_TRANSACTION},
    {"MON$OLDEST_ACTIVE", &S::OLDEST_ACTIVE},
    {"MON$OLDEST_SNAPSHOT", &S::OLDEST_SNAPSHOT},
    {"MON$NEXT_TRANSACTION", &S::NEXT_TRANSACTION},
    {"MON$PAGE_BUFFERS", &S::PAGE_BUFFERS},
    {"MON$SQL_DIALECT", &S::SQL_DIALECT},
    {"MON$SHUTDOWN_MODE", &S::SHUTDOWN_MODE},
    {"MON$SWEEP_INTERVAL", &S::SWEEP_INTERVAL},
    {"MON$READ_ONLY", &S::READ_ONLY},
    {"MON$FORCED_WRITES", &S::FORCED_WRITES},
    {"MON$RESERVE_SPACE", &S::RESERVE_SPACE},
    {"MON$CREATION_DATE", &S::CREATION_DATE},
    {"MON$PAGES", &S::PAGES},
    {"MON$STAT_ID", &S::STAT_ID},
    {"MON$BACKUP_STATE", &S::BACKUP_STATE},
}};

using C = TDBConnection;
constexpr std::array<TDbMonColumn<C>, 14> kDBConnectionColumns{{
    {"MON$ATTACHMENT_ID", &C::ATTACHMENT_ID},
    {"MON$SERVER_PID", &C::SERVER_PID},
    {"MON$STATE", &C::STATE},
    {"MON$ATTACHMENT_NAME", &C::ATTACHMENT_NAME},
    {"MON$USER", &C::USER},
    {"MON$ROLE", &C::ROLE},
    {"MON$REMOTE_PROTOCOL", &C::REMOTE_PROTOCOL},
    {"MON$REMOTE_ADDRESS", &C::REMOTE_ADDRESS},
    {"MON$REMOTE_PID", &C::REMOTE_PID},
    {"MON$CHARACTER_SET_ID", &C::CHARACTER_SET_ID},
    {"MON$TIMESTAMP", &C::TIMESTAMP},
    {"MON$GARBAGE_COLLECTION", &C::GARBAGE_COLLECTION},
    {"MON$REMOTE_PROCESS", &C::REMOTE_PROCESS},
    {"MON$STAT_ID", &C::STAT_ID},
}};

using T = TDBTransaction;
constexpr std::array<TDbMonColumn<T>, 13> kDBTransactionColumns{{
    {"MON$TRANSACTION_ID", &T::TRANSACTION_ID},
    {"MON$ATTACHMENT_ID", &T::ATTACHMENT_ID},
    {"MON$STATE", &T::STATE},
    {"MON$TIMESTAMP", &T::TIMESTAMP},
    {"MON$TOP_TRANSACTION", &T::TOP_TRANSACTION},
    {"MON$OLDEST_TRANSACTION", &T::OLDEST_TRANSACTION},
    {"MON$OLDEST_ACTIVE", &T::OLDEST_ACTIVE},
    {"MON$ISOLATION_MODE", &T::ISOLATION_MODE},
    {"MON$LOCK_TIMEOUT", &T::LOCK_TIMEOUT},
    {"MON$READ_ONLY", &T::READ_ONLY},
    {"MON$AUTO_COMMIT", &T::AUTO_COMMIT},
    {"MON$AUTO_UNDO", &T::AUTO_UNDO},
    {"MON$STAT_ID", &T::STAT_ID},
}};

using M = TDBStatement;
constexpr std::array<TDbMonColumn<M>, 7> kDBStatementColumns{{
    {"MON$STATEMENT_ID", &M::STATEMENT_ID},
    {"MON$ATTACHMENT_ID", &M::ATTACHMENT_ID},
    {"MON$TRANSACTION_ID", &M::TRANSACTION_ID},
    {"MON$STATE", &M::STATE},
    {"MON$TIMESTAMP", &M::TIMESTAMP},
    {"MON$SQL_TEXT", &M::SQL_TEXT},
    {"MON$STAT_ID", &M::STAT_ID},
}};

template <class R, std::size_t N>
std::string MonitorSelectSql(const std::array<TDbMonColumn<R>, N>& Columns,
                             std::string_view Table, std::string_view OrderBy) {
  std::string sql = "select ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) sql += ", ";
    sql += Columns[i].Column;
  }
  sql += " from ";
  sql += Table;
  if (!OrderBy.empty()) {
    sql += " order by ";
    sql += OrderBy;
  }
  return sql;
}

}  // namespace

std::span<const TDbMonColumn<TDBStat>> DBStatColumns() noexcept { return kDBStatColumns; }
std::span<const TDbMonColumn<TDBConnection>> DBConnectionColumns() noexcept {
  return kDBConnectionColumns;
}
std::span<const TDbMonColumn<TDBTransaction>> DBTransactionColumns() noexcept {
  return kDBTransactionColumns;
}
std::span<const TDbMonColumn<TDBStatement>> DBStatementColumns() noexcept {
  return kDBStatementColumns;
}

std::string DBStatSql() { return MonitorSelectSql(kDBStatColumns, "MON$DATABASE", {}); }
std::string DBConnectionSql() {
  return MonitorSelectSql(kDBConnectionColumns, "MON$ATTACHMENTS", "MON$ATTACHMENT_ID");
}
std::string DBTransactionSql() {
  return MonitorSelectSql(kDBTransactionColumns, "MON$TRANSACTIONS", {});
}
std::string DBStatementSql() { return MonitorSelectSql(kDBStatementColumns, "MON$STATEMENTS", {}); }

std::string DescribeDBInfo(const TKrnR_DBInfo& Info) {
  return Format("id=%d name=%s host=%s path=%s user=%s password=%s current=%d good=%d",
                Info.id, Info.name.c_str(), Info.host.c_str(), Info.PATH.c_str(),
                Info.USER.c_str(), Info.PSWR.empty() ? "<none>" : "********",
                Info.Current ? 1 : 0, Info.Good ? 1 : 0);
}

}  // namespace qardoa::krn
