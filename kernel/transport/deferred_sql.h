// The deferred-SQL thread: statements that need not run at once are handed to KrnQueueQuery
// and run in order, in batched transactions, on the thread's own connection. While the
// database is away, or the ring overflows, they go to the spool file instead and are
// replayed in the order written once it is back. Values from outside travel as bound
// values ("?" in the statement), never in its text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/database/firebird_client.h"
#include "kernel/core/database_thread.h"
#include "kernel/transport/spool_format.h"

namespace qardoa::krn {

// Queues Sql with Values bound to its "?" in order; false when it was refused (the kernel
// stops its threads, an empty text, a spool append that failed). Until the kernel start has
// created the thread, statements are held and handed to it, in order, when it starts.
bool KrnQueueQuery(std::string Sql, std::vector<TFbValue> Values = {});

// Statements waiting in the thread's ring, written by the thread every cycle.
extern std::atomic<std::int32_t> SQLQueueCount;

// Mode bits of the thread.
inline constexpr std::int32_t kSqlModeOverflow = 1;   // the ring overflowed
inline constexpr std::int32_t kSqlModeSpooling = 2;   // new statements go to the spool file
inline constexpr std::int32_t kSqlModeReplaying = 4;  // batches take from the replay list
inline constexpr std::int32_t kSqlModeFileRead = 8;   // the file is read to its end

// Statements per transaction after a batch of Taken statements that lasted Seconds, with
// RingCount statements waiting and the thread in Mode.
std::int32_t NextLoopsToCommit(std::int32_t Current, double Seconds, std::int32_t Taken, std::int32_t RingCount,
                               std::int32_t Mode);

class TKrnSQLQueryHandler : public TGlobalThread {
 public:
  // SpoolFolder: where "Queries.sav" lives (the cache folder's "Last_Down" when empty).
  TKrnSQLQueryHandler(const TDM_44& MainDatabase, void* AOwner, std::string SpoolFolder = {},
                      TModuleFactory Factory = {});
  ~TKrnSQLQueryHandler() override;

  // Any thread: the ring, or the spool file while spooling; false for an empty text or a
  // statement that could be neither queued nor spooled.
  bool AddQuery(std::string QueryStr, std::vector<TFbValue> Values = {});

  std::int32_t QueryCount() const { return GetGTMsgBufferCount(); }
  bool QueryBufOverflow() const noexcept { return fQueryBufOverflow.load() || (Mode() & kSqlModeOverflow) != 0; }
  std::int32_t LoopsToCommit() const noexcept { return fLoopsToCommit.load(); }
  void SetLoopsToCommit(std::int32_t Value) noexcept { fLoopsToCommit.store(Value); }
  // Statements after which the connection is renewed.
  std::int32_t CyclicExecQueryCount() const noexcept { return fLoopsToReconnect.load(); }
  void SetCyclicExecQueryCount(std::int32_t Value) noexcept { fLoopsToReconnect.store(Value); }
  // Statements executed since start.
  std::int64_t MaxExecQueryCount() const noexcept { return fQueryLoopCount.load(); }
  std::int32_t RetryCount() const noexcept { return fRetryCount.load(); }
  void SetRetryCount(std::int32_t Value) noexcept { fRetryCount.store(Value); }
  bool IsCommitingStoredQueries() const noexcept { return false; }
  std::int32_t Mode() const noexcept { return fSQLQH_mode.load(); }
  const std::string& SpoolFileName() const noexcept { return fSpoolFile; }

 protected:
  void Execute() override;
  void TerminatedSet() override;
  // Runs one statement in the module's open default transaction; raises what the
  // database raises.
  virtual void RunStatement(TDM_44& Module, const TSqlQueryRec& Query);

 private:
  bool Cycle();
  void OfflineStep();
  // False when the thread is to leave.
  bool OnlineStep();
  void ReplayChecks();
  // True when the replay is over (list, retries and file done); finishes it then.
  bool FinishReplayIfDone(const char* Line);
  void RunBatch();
  void RenewConnection();
  bool GetQueryEx(TSqlQueryRec& Query);
  bool SaveQueryToFile(const TSqlQueryRec& Query);
  std::int32_t GetSomeQueriesFromFile();
  void ZeroCommitted(int Fd, std::int64_t Size);
  void ZeroCommittedNow();
  void TrackEventId(const std::string& Text);
  void FinishEventGen();
  void DrainAtStop();
  void SpoolLeftovers();
  void SetMode(std::int32_t Set, std::int32_t Clear);
  void Wait(std::int32_t Ms);

  const std::string fSpoolFile;
  // Guards the spool file, the mode bits producers write and the ring-or-file choice.
  std::mutex fSpoolLock;
  std::mutex fWakeLock;
  std::condition_variable fWake;

  std::atomic<std::int32_t> fLoopsToCommit{128};
  std::atomic<std::int32_t> fLoopsToReconnect{50000};
  std::int32_t fLoopsToReconnect2 = 0;
  std::atomic<std::int32_t> fRetryCount{0};
  std::int32_t fHighEventGenValue = 0;
  std::int32_t fLowEventGenValue = 2147483647;
  std::atomic<bool> fQueryBufOverflow{false};
  std::atomic<bool> fIsFirstEntry{true};
  bool fDoCorrectEventGen = false;
  std::atomic<std::int32_t> fSQLQH_mode{0};
  std::int32_t fPrevSQLQH_mode = 0;
  std::atomic<std::int64_t> fQueryLoopCount{0};
  bool fEnabledWoDB = false;
  bool fDraining = false;

  // The replay list, and the batch that a lost connection handed back: it runs first.
  std::deque<TSqlQueryRec> fFileQueries;
  std::deque<TSqlQueryRec> fRetry;
  // File offsets: the next byte to read; the end of the records whose statements have
  // committed; the start of the stretch not yet zeroed.
  std::uint64_t fReadPos = 0;
  std::uint64_t fCommittedPos = 0;
  std::uint64_t fZeroFrom = 0;
  std::vector<char> pbuf;
};

// The kernel's handler; null while none runs.
TKrnSQLQueryHandler* KrnSQLQueryHandler();
// Starts the handler once (the kernel start, first among the workers); statements queued
// before it existed go to its ring first, in order.
void InitKrnSQLQueryHandler(const TDM_44& MainDatabase, void* AOwner, std::string SpoolFolder = {},
                            TGlobalThread::TModuleFactory Factory = {});
// Stops and frees the handler (the kernel stop).
void DoneKrnSQLQueryHandler();

// Statements queued while no handler runs (tests that never start one read them here).
struct TQueuedKrnQuery {
  std::string Sql;
  std::vector<TFbValue> Values;
};
std::vector<TQueuedKrnQuery> TakeQueuedKrnQueries();

}  // namespace qardoa::krn
