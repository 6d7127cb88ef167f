// The alarm road on an embedded database made from the creation script, with 1,000 cards
// in the card cache and the active-alarm table:
// - BM_RaiseOnly: raises per second of xSmartUpdateAlarmWithStatusTecCode alone (each
//   raise replaces the card's alarm in its pot: one delete and one insert queued);
// - BM_RaiseToCommittedRow: alarms per second from the raise to its committed ALARMS row,
//   the queued statements run as the deferred-SQL thread runs them, 100 raises a batch in
//   one transaction;
// - BM_RaiseAndDropPairs: raise-and-drop pairs per second, 50 pairs a batch, committed.
// BM_Raw* run the same statement texts, with the same batching, straight on the Firebird
// client's object API; the ratio of the two is the cost of the road above the database.

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/schema_database.h"
#include "framework/database/firebird_client.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/transport/deferred_sql.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr std::int32_t kCards = 1000;
constexpr std::int32_t kRaiseBatch = 100;
constexpr std::int32_t kPairBatch = 50;

qardoa::bench::SchemaDatabase& Database() {
  static qardoa::bench::SchemaDatabase database("alarm-road", QARDOA_SCHEMA_SCRIPT);
  return database;
}

// The kernel's memory: the card cache with its cards and the active-alarm table.
class TRoadMemory {
 public:
  TRoadMemory() {
    InitKrnCustsCache(kCards);
    for (std::int32_t id = 1; id <= kCards; ++id) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.CustStatus = 2;
      kcusts.load()->AddCust(card, "bench");
    }
    InitLocalAlarmsTable();
    TakeQueuedKrnQueries();
  }
  ~TRoadMemory() {
    FreeLocalAlarmsTable();
    DoneKrnCustsCache();
    TakeQueuedKrnQueries();
  }
};

// Alarm ids go up across the cases so that rows never collide.
std::uint32_t NextAlarmId() {
  static std::uint32_t id = 0;
  return ++id;
}

void Raise(TDM_44& DM, std::uint32_t Id) {
  const auto card = static_cast<std::int32_t>(Id % kCards) + 1;
  xSmartUpdateAlarmWithStatusTecCode(DM, card + 5000, card, Id, 5, 7, 600, 0, "bench");
}

void RaiseAndDrop(TDM_44& DM, std::uint32_t Id) {
  Raise(DM, Id);
  xRemoveAlarm(DM, Id, false, 0, 0, false);
}

// What the deferred-SQL thread does with a batch: the statements in order, one commit.
void RunBatch(TFbAttachment& Att, const std::vector<TQueuedKrnQuery>& Batch) {
  TFbTransaction tra = Att.StartTransaction();
  for (const TQueuedKrnQuery& q : Batch) tra.Execute(q.Sql, q.Values);
  tra.Commit();
}

TDM_44 BenchModule() { return TDM_44("/nonexistent/bench.fdb", "SYSDBA", "masterkey", "bench"); }

void BM_RaiseOnly(benchmark::State& State) {
  const TRoadMemory memory;
  TDM_44 dm = BenchModule();
  std::int32_t queued = 0;
  for (auto _ : State) {
    Raise(dm, NextAlarmId());
    if (++queued == 10000) {
      State.PauseTiming();
      TakeQueuedKrnQueries();
      queued = 0;
      State.ResumeTiming();
    }
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RaiseOnly);

void BM_RaiseToCommittedRow(benchmark::State& State) {
  const TRoadMemory memory;
  TDM_44 dm = BenchModule();
  TFbAttachment att = TFbAttachment::Open(Database().Params);
  for (auto _ : State) {
    for (std::int32_t i = 0; i < kRaiseBatch; ++i) Raise(dm, NextAlarmId());
    RunBatch(att, TakeQueuedKrnQueries());
  }
  State.SetItemsProcessed(State.iterations() * kRaiseBatch);
}
BENCHMARK(BM_RaiseToCommittedRow)->UseRealTime();

void BM_RaiseAndDropPairs(benchmark::State& State) {
  const TRoadMemory memory;
  TDM_44 dm = BenchModule();
  TFbAttachment att = TFbAttachment::Open(Database().Params);
  for (auto _ : State) {
    for (std::int32_t i = 0; i < kPairBatch; ++i) RaiseAndDrop(dm, NextAlarmId());
    RunBatch(att, TakeQueuedKrnQueries());
  }
  State.SetItemsProcessed(State.iterations() * kPairBatch);
}
BENCHMARK(BM_RaiseAndDropPairs)->UseRealTime();

// The client's object API without the framework: attach, execute the texts, commit.
class TRawRoadClient {
 public:
  TRawRoadClient() : fMaster(Firebird::fb_get_master_interface()), fStatus(fMaster->getStatus()) {
    fAtt = qardoa::bench::RawAttach(fMaster, fStatus, Database().Params);
  }
  ~TRawRoadClient() {
    fAtt->detach(&fStatus);
    fStatus.dispose();
  }
  TRawRoadClient(const TRawRoadClient&) = delete;
  TRawRoadClient& operator=(const TRawRoadClient&) = delete;

  void RunBatch(const std::vector<std::string>& Texts) {
    Firebird::ITransaction* tra = fAtt->startTransaction(&fStatus, 0, nullptr);
    for (const std::string& sql : Texts) {
      fAtt->execute(&fStatus, tra, 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    }
    tra->commit(&fStatus);
  }
  bool Failed() const { return (fStatus.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

 private:
  Firebird::IMaster* fMaster;
  Firebird::CheckStatusWrapper fStatus;
  Firebird::IAttachment* fAtt = nullptr;
};

// The texts the road queues for one batch, made outside the timing.
template <class TOperation>
std::vector<std::string> BatchTexts(TDM_44& DM, std::int32_t Count, TOperation Operation) {
  for (std::int32_t i = 0; i < Count; ++i) Operation(DM, NextAlarmId());
  std::vector<std::string> texts;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) texts.push_back(q.Sql);
  return texts;
}

template <class TOperation>
void RawBatches(benchmark::State& State, std::int32_t Count, TOperation Operation) {
  const TRoadMemory memory;
  TDM_44 dm = BenchModule();
  TRawRoadClient raw;
  for (auto _ : State) {
    State.PauseTiming();
    const std::vector<std::string> texts = BatchTexts(dm, Count, Operation);
    State.ResumeTiming();
    raw.RunBatch(texts);
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.SetItemsProcessed(State.iterations() * Count);
}

void BM_RawRaiseStatements(benchmark::State& State) { RawBatches(State, kRaiseBatch, Raise); }
BENCHMARK(BM_RawRaiseStatements)->UseRealTime();

void BM_RawRaiseAndDropStatements(benchmark::State& State) {
  RawBatches(State, kPairBatch, RaiseAndDrop);
}
BENCHMARK(BM_RawRaiseAndDropStatements)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
