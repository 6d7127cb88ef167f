// The alarm road on an embedded database made from the creation script, with 1,000 cards
// in the card cache and the active-alarm table:
// - BM_RaiseOnly: raises per second of xSmartUpdateAlarmWithStatusTecCode alone (each
//   raise replaces the card's alarm in its pot: one delete and one insert queued; no
//   deferred-SQL thread runs, the statements are held);
// - BM_RaiseToCommittedRow: kRoadAlarms raises handed to the kernel's deferred-SQL thread,
//   timed until the last alarm's ALARMS row is visible to another connection (the thread
//   commits in order, so every row before it is there too);
// - BM_RaiseAndDropPairs: the same for raise-and-drop pairs, closed by one raise whose row
//   tells that every pair before it has committed;
// - BM_Pack1338: one cycle of the alarm distribution thread packing 512 alarm records into
//   a 1338 packet and broadcasting it to a workstation on a loopback link (the test peer in
//   its own process), each packet checked at the workstation outside the timing.
// Baselines in the same run: BM_Raw* run the same statement texts straight on the Firebird
// client's object API, committing as often as the thread does; BM_PlainBroadcast1338 sends
// a ready packet of the same size through the same broadcast.
//
//   build-rel/bin/alarm_road_bench
#include <arpa/inet.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/median_reporter.h"
#include "framework/database/firebird_client.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/transport/buffer_broadcast.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/tests/link_peer_process.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

// The client's headers define TIMESTAMP and the like: after the kernel's records.
#include <firebird/Interface.h>

#include "bench/common/schema_database.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kCards = 1000;
constexpr std::int32_t kRoadAlarms = 5000;
constexpr std::int32_t kRoadPairs = 2500;
constexpr std::int32_t kPacketRecords = 512;
// The thread's first batch size; the raw client commits as often.
constexpr std::int32_t kStatementsPerCommit = 128;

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
  }
  ~TRoadMemory() {
    FreeLocalAlarmsTable();
    DoneKrnCustsCache();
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

TDM_44 BenchModule() { return TDM_44(Database().Params.Database, "SYSDBA", "masterkey", "bench"); }

// The statements go to the held queue, not to a thread.
void StopSqlThread() {
  if (KrnSQLQueryHandler() != nullptr) DoneKrnSQLQueryHandler();
  TakeQueuedKrnQueries();
}

void StartSqlThread(const TDM_44& Main) {
  StopSqlThread();
  InitKrnSQLQueryHandler(Main, nullptr, (Database().Folder / "Last_Down").string());
  KrnSQLQueryHandler()->SetLoopsToCommit(kStatementsPerCommit);
}

// Polls through a connection of its own until Sql (one row, one integer) answers Want.
bool WaitForRow(TFbAttachment& Att, const std::string& Sql, std::int64_t Want) {
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < deadline) {
    TFbTransaction tra = Att.StartTransaction();
    std::int64_t got = -1;
    {
      TFbResultSet row = tra.Open(Sql);
      if (!row.Eof()) got = row.Field(0).AsInt64();
    }
    tra.Commit();
    if (got == Want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void BM_RaiseOnly(benchmark::State& State) {
  StopSqlThread();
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
  TakeQueuedKrnQueries();
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RaiseOnly);

// Operations handed to the running thread, timed from the first until the row of a last
// raise (the statements commit in order) is visible to another connection.
template <class TOperation>
void ThroughThread(benchmark::State& State, std::int32_t Count, TOperation Operation) {
  const TRoadMemory memory;
  const TDM_44 main = BenchModule();
  TDM_44 dm = BenchModule();
  TFbAttachment watcher = TFbAttachment::Open(Database().Params);
  for (auto _ : State) {
    StartSqlThread(main);
    const auto start = Clock::now();
    for (std::int32_t i = 1; i < Count; ++i) Operation(dm, NextAlarmId());
    const std::uint32_t marker = NextAlarmId();
    Raise(dm, marker);
    if (!WaitForRow(watcher, "select count(*) from alarms where id=" + std::to_string(marker), 1)) {
      State.SkipWithError("the last statement did not commit in 120 s");
      break;
    }
    State.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    StopSqlThread();
  }
  State.counters["per_s"] = benchmark::Counter(static_cast<double>(State.iterations()) * Count,
                                               benchmark::Counter::kIsRate);
}

void BM_RaiseToCommittedRow(benchmark::State& State) { ThroughThread(State, kRoadAlarms, Raise); }

void BM_RaiseAndDropPairs(benchmark::State& State) { ThroughThread(State, kRoadPairs, RaiseAndDrop); }

// The client's object API without the framework: attach, execute the texts, commit.
class TRawRoadClient {
 public:
  TRawRoadClient() : fMaster(Firebird::fb_get_master_interface()), fStatus(fMaster->getStatus()) {
    fAtt = qardoa::bench::RawAttach(fMaster, fStatus, Database().Params);
    // The kind of transaction the thread's module runs: write, read committed, no wait.
    Firebird::IXpbBuilder* tpb =
        fMaster->getUtilInterface()->getXpbBuilder(&fStatus, Firebird::IXpbBuilder::TPB, nullptr, 0);
    for (const int tag : {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
      tpb->insertTag(&fStatus, static_cast<unsigned char>(tag));
    fTpb.assign(tpb->getBuffer(&fStatus), tpb->getBuffer(&fStatus) + tpb->getBufferLength(&fStatus));
    tpb->dispose();
  }
  ~TRawRoadClient() {
    fAtt->detach(&fStatus);
    fStatus.dispose();
  }
  TRawRoadClient(const TRawRoadClient&) = delete;
  TRawRoadClient& operator=(const TRawRoadClient&) = delete;

  void Run(const std::vector<std::string>& Texts) {
    for (std::size_t from = 0; from < Texts.size(); from += kStatementsPerCommit) {
      Firebird::ITransaction* tra =
          fAtt->startTransaction(&fStatus, static_cast<unsigned>(fTpb.size()), fTpb.data());
      const std::size_t to = std::min(Texts.size(), from + kStatementsPerCommit);
      // Prepared, run and freed one by one, as a client does with statements it sees once.
      for (std::size_t i = from; i < to; ++i) {
        Firebird::IStatement* stmt = fAtt->prepare(&fStatus, tra, 0, Texts[i].c_str(), 3, 0);
        if (stmt == nullptr) continue;
        stmt->execute(&fStatus, tra, nullptr, nullptr, nullptr, nullptr);
        stmt->free(&fStatus);
      }
      tra->commit(&fStatus);
    }
  }
  bool Failed() const { return (fStatus.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

 private:
  Firebird::IMaster* fMaster;
  Firebird::CheckStatusWrapper fStatus;
  Firebird::IAttachment* fAtt = nullptr;
  std::vector<unsigned char> fTpb;
};

template <class TOperation>
void RawStatements(benchmark::State& State, std::int32_t Count, TOperation Operation) {
  StopSqlThread();
  const TRoadMemory memory;
  TDM_44 dm = BenchModule();
  TRawRoadClient raw;
  for (auto _ : State) {
    State.PauseTiming();
    for (std::int32_t i = 1; i < Count; ++i) Operation(dm, NextAlarmId());
    Raise(dm, NextAlarmId());
    std::vector<std::string> texts;
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
      if (!q.Values.empty()) State.SkipWithError("a statement with bound values");
      texts.push_back(q.Sql);
    }
    const auto start = Clock::now();
    raw.Run(texts);
    State.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    State.ResumeTiming();
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.counters["per_s"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * Count, benchmark::Counter::kIsRate);
}

void BM_RawRaiseStatements(benchmark::State& State) { RawStatements(State, kRoadAlarms, Raise); }

void BM_RawRaiseAndDropStatements(benchmark::State& State) {
  RawStatements(State, kRoadPairs, RaiseAndDrop);
}

// Road and raw take turns, so that neither meets only the other's old record versions.
BENCHMARK(BM_RawRaiseStatements)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaiseToCommittedRow)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRaiseAndDropStatements)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaiseAndDropPairs)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The loopback workstation: the test peer with one link to the kernel's Corra server,
// registered so that broadcasts reach it.
class TWorkstation {
 public:
  TWorkstation() : fPeer(KRN_LINK_PEER_PATH) {
    InitKrnNetStuff();
    KrnRunning.store(true);
    InitCorraServer(0, kKrnCorraMaxLen);
    TCorraLibLinkInfo info;
    corra_lib::GetLinkInfo(serverhandle.load(), info);
    fPeer.Command("open " + std::to_string(ntohs(info.Port)) + " 1");
    Ready = !fPeer.TakePrefix("up ", std::chrono::seconds(30)).empty();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    bool registered = false;
    while (Ready && !registered && Clock::now() < deadline) {
      WalkLinks([&](TLinkInfo& R) {
        R.appType = 99;
        registered = true;
        return true;
      });
      if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Ready = Ready && registered;
  }
  ~TWorkstation() {
    StopCorraServer();
    KrnRunning.store(false);
    DoneKrnNetStuff();
  }
  TWorkstation(const TWorkstation&) = delete;
  TWorkstation& operator=(const TWorkstation&) = delete;

  // The uncompressed size of the next 1338 packet the workstation received; -1 when none
  // came in 30 s. "recv <i> <code> <length> <size> <hex…>": the compressed block starts
  // with the count of its uncompressed bytes.
  std::int64_t NextPacketSize() {
    const std::string line = fPeer.TakePrefix("recv 0 1338 ", std::chrono::seconds(30));
    if (line.empty()) return -1;
    std::istringstream in(line.substr(5));
    std::string link, code, length, size, hex;
    in >> link >> code >> length >> size >> hex;
    if (hex.size() < 20) return -1;
    std::uint32_t raw = 0;
    for (int b = 3; b >= 0; --b) raw = raw * 256 + static_cast<std::uint32_t>(std::stoul(hex.substr(12 + b * 2, 2), nullptr, 16));
    return raw;
  }

  bool Ready = false;

 private:
  qardoa::krn::testing::TLinkPeer fPeer;
};

TWorkstation& Workstation() {
  static TWorkstation workstation;
  return workstation;
}

constexpr std::int64_t kPacketBytes = 12 + static_cast<std::int64_t>(sizeof(TKrnAlarmRec)) * kPacketRecords;

void CheckArrival(benchmark::State& State) {
  const std::int64_t size = Workstation().NextPacketSize();
  if (size < kPacketBytes) State.SkipWithError(("packet at the workstation: " + std::to_string(size)).c_str());
}

// Microseconds per packet, for the ratio line.
void PerPacket(benchmark::State& State, double Spent) {
  if (State.iterations() > 0) State.counters["us_per_packet"] = Spent * 1e6 / static_cast<double>(State.iterations());
}

void BM_Pack1338(benchmark::State& State) {
  if (!Workstation().Ready) {
    State.SkipWithError("no loopback workstation");
    return;
  }
  StopSqlThread();
  const TRoadMemory memory;
  KrnSetManualClock(45100.5);
  const TDM_44 main("/nonexistent/bench.fdb", "SYSDBA", "masterkey", "bench");
  // A module that never connects: the records come from memory.
  TKrnAlarmsHandler handler(main, nullptr,
                            [](void*, const std::string& Db, const std::string& User, const std::string& Pswd,
                               const std::string& Name) { return std::make_unique<TDM_44>(Db, User, Pswd, Name); });
  handler.DoCycle();  // the first cycle's once-a-minute work is not packing
  TakeSentClientBuffers();
  std::vector<std::uint32_t> ids;
  for (std::int32_t i = 0; i < kPacketRecords; ++i) {
    TAlarmRec a{};
    a.id = NextAlarmId();
    a.id_Glass = 2;
    a.ObjId = 5000 + i;
    a.CustId = 1 + i % kCards;
    a.AlarmDate = 45100.5;
    a.AlarmStatus = 14;
    LocalAlarmTable()->AddAlarm(a);
    ids.push_back(a.id);
  }
  double spent = 0;
  for (auto _ : State) {
    State.PauseTiming();
    for (const std::uint32_t id : ids) {
      TAlarmRec a{};
      a.id = id;
      handler.AddAlarmToList(a);
    }
    KrnAdvanceClock(2500);
    const auto start = Clock::now();
    handler.DoCycle();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    State.SetIterationTime(took);
    spent += took;
    CheckArrival(State);
    TakeSentClientBuffers();
    State.ResumeTiming();
  }
  KrnUseSystemClock();
  PerPacket(State, spent);
}
BENCHMARK(BM_Pack1338)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

void BM_PlainBroadcast1338(benchmark::State& State) {
  if (!Workstation().Ready) {
    State.SkipWithError("no loopback workstation");
    return;
  }
  std::vector<std::uint8_t> packet(static_cast<std::size_t>(kPacketBytes), 0x5A);
  double spent = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const auto start = Clock::now();
    SendBufMSDataToClients2(packet, 1338, "<AlarmData2End/>", false);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    State.SetIterationTime(took);
    spent += took;
    CheckArrival(State);
    TakeSentClientBuffers();
    State.ResumeTiming();
  }
  PerPacket(State, spent);
}
BENCHMARK(BM_PlainBroadcast1338)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

void PrintRatios(qardoa::bench::MedianReporter::Medians& Medians) {
  std::printf("; %d cards, %d statements per commit\n", kCards, kStatementsPerCommit);
  const auto ratio = [&](const char* What, const std::string& Road, const std::string& Raw) {
    const double a = Medians[Road];
    const double b = Medians[Raw];
    if (b > 0) std::printf("%s: %.0f / %.0f = %.3f\n", What, a, b, a / b);
  };
  ratio("alarms to committed row per second, road / raw client", "BM_RaiseToCommittedRowper_s",
        "BM_RawRaiseStatementsper_s");
  ratio("raise-and-drop pairs per second, road / raw client", "BM_RaiseAndDropPairsper_s",
        "BM_RawRaiseAndDropStatementsper_s");
  ratio("microseconds per 512-record 1338 packet, pack and broadcast / broadcast alone",
        "BM_Pack1338us_per_packet", "BM_PlainBroadcast1338us_per_packet");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KrnThreadsDBAllowed.store(true);
  qardoa::bench::MedianReporter reporter({"per_s", "us_per_packet"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  StopSqlThread();
  return 0;
}
