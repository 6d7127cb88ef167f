// The event writer and the device state writer of the kernel data module on an embedded
// database made from the creation script, with a 157/210 panel and its loops in the object
// cache and 1,000 cards in the card cache:
// - BM_LogEventNewId: xLogEvent taking each id from EVENTS_GEN (one GEN_ID round trip in its
//   own read-committed transaction), formatting the row and the card's last event, queueing
//   both for the deferred-SQL thread and putting the event on the tape;
// - BM_LogEventGivenId: the same with the id given, so no round trip;
// each on one and four threads, every thread with its own module and connection.
// BM_RawNewId / BM_RawGivenId do the same GEN_ID round trip straight on the Firebird
// client's object API and format the same two statements into a plain vector; the ratio of
// the two is the cost of the writer above the database.
// BM_DeviceStateWrite: xUpdateDeviceState (object cache first, one statement queued) beside
// BM_RawStateStatement, the same statement formatted into a plain vector.

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median_reporter.h"
#include "bench/common/schema_database.h"
#include "framework/database/firebird_client.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr std::int32_t kCards = 1000;
constexpr std::int32_t kPanel = 10;  // 157/210
constexpr std::int32_t kLoops = 8;   // ids 11..18, loops of the panel
constexpr std::int32_t kDrainEvery = 1024;
constexpr int kThreadCounts[] = {1, 4};
constexpr char kNextEventIdSql[] = "SELECT GEN_ID(EVENTS_GEN, 1) FROM RDB$DATABASE";
const std::string kAddInfo = "Alarm zone 3, O'Neil's office, second floor";

qardoa::bench::SchemaDatabase& Database() {
  static qardoa::bench::SchemaDatabase database("event-write", QARDOA_SCHEMA_SCRIPT);
  return database;
}

// The kernel's memory the writers read and write: object cache, card cache, event tape.
struct TEventKernel {
  std::unique_ptr<TkrnObjCh> cache;

  TEventKernel() {
    cache = std::make_unique<TkrnObjCh>(false, 256);
    TKrnConfigTreeNodeRec2 rec{};
    rec.id = kPanel;
    rec.objType = 157;
    rec.ObjSubtype = 210;
    rec.isActive = 1;
    cache->iAddObject(rec, "bench");
    for (std::int32_t loop = 1; loop <= kLoops; ++loop) {
      rec = TKrnConfigTreeNodeRec2{};
      rec.id = kPanel + loop;
      rec.parID = kPanel;
      rec.objType = 162;
      rec.ObjSubtype = 1;
      rec.LA = loop;
      rec.isActive = 1;
      cache->iAddObject(rec, "bench");
    }
    kc.store(cache.get());
    InitKrnCustsCache(kCards);
    for (std::int32_t id = 1; id <= kCards; ++id) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.CustStatus = 2;
      kcusts.load()->AddCust(card, "bench");
    }
    InitLocalEventsTable();
    KrnAppObjId.store(777);
    Drain();
  }
  ~TEventKernel() {
    FreeLocalEventsTable();
    DoneKrnCustsCache();
    kc.store(nullptr);
    Drain();
  }
  // What the deferred-SQL thread and the pending neighbours would have taken meanwhile.
  static void Drain() {
    TakeQueuedKrnQueries();
    TakePendingCalls();
  }
};

std::unique_ptr<TDM_44> ConnectedModule(std::int32_t Thread) {
  const TFbConnectParams& p = Database().Params;
  const std::string name = "bench" + std::to_string(Thread);
  auto dm = TDM_44::Create(nullptr, p.Database, p.UserName, p.Password, name);
  dm->thrname = name;
  return dm;
}

std::int32_t LoopOf(std::int64_t N) { return kPanel + 1 + static_cast<std::int32_t>(N % kLoops); }
std::int32_t CardOf(std::int64_t N) { return 1 + static_cast<std::int32_t>(N % kCards); }

// Given ids far apart per thread, above what the generator reaches in a run.
std::uint32_t GivenIdBase(std::int32_t Thread) { return 100000000u + static_cast<std::uint32_t>(Thread) * 10000000u; }

void LogEvents(benchmark::State& State, bool GivenId) {
  auto dm = ConnectedModule(State.thread_index());
  std::uint32_t given = GivenIdBase(State.thread_index());
  std::int64_t n = 0;
  for (auto _ : State) {
    const std::uint32_t id = dm->xLogEvent(LoopOf(n), 0, 14, 0, 0x00010000, CardOf(n), -1, kAddInfo, 0,
                                           "bench", GivenId ? ++given : 0);
    if (id == 0) State.SkipWithError("no event id");
    if (++n % kDrainEvery == 0) TEventKernel::Drain();
  }
  State.SetItemsProcessed(State.iterations());
}

void BM_LogEventNewId(benchmark::State& State) { LogEvents(State, false); }
void BM_LogEventGivenId(benchmark::State& State) { LogEvents(State, true); }

// The client's object API without the framework: one attachment, the generator read in its
// own read-committed transaction as the writer reads it.
class TRawEventClient {
 public:
  TRawEventClient() : fMaster(Firebird::fb_get_master_interface()), fStatus(fMaster->getStatus()) {
    Firebird::IUtil* util = fMaster->getUtilInterface();
    fAtt = qardoa::bench::RawAttach(fMaster, fStatus, Database().Params);
    Firebird::IXpbBuilder* tpb = util->getXpbBuilder(&fStatus, Firebird::IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&fStatus, isc_tpb_write);
    tpb->insertTag(&fStatus, isc_tpb_read_committed);
    tpb->insertTag(&fStatus, isc_tpb_rec_version);
    tpb->insertTag(&fStatus, isc_tpb_wait);
    fTpb.assign(tpb->getBuffer(&fStatus), tpb->getBuffer(&fStatus) + tpb->getBufferLength(&fStatus));
    tpb->dispose();
  }
  ~TRawEventClient() {
    fAtt->detach(&fStatus);
    fStatus.dispose();
  }
  TRawEventClient(const TRawEventClient&) = delete;
  TRawEventClient& operator=(const TRawEventClient&) = delete;

  std::int64_t NextEventId() {
    Firebird::ITransaction* tra = fAtt->startTransaction(&fStatus, static_cast<unsigned>(fTpb.size()), fTpb.data());
    Firebird::IResultSet* rows = fAtt->openCursor(&fStatus, tra, 0, kNextEventIdSql, 3, nullptr, nullptr,
                                                  nullptr, nullptr, 0);
    Firebird::IMessageMetadata* meta = rows->getMetadata(&fStatus);
    unsigned char buffer[64] = {};
    ISC_INT64 value = 0;
    if (rows->fetchNext(&fStatus, buffer) == Firebird::IStatus::RESULT_OK)
      std::memcpy(&value, buffer + meta->getOffset(&fStatus, 0), sizeof value);
    meta->release();
    rows->close(&fStatus);
    tra->commit(&fStatus);
    return value;
  }
  bool Failed() const { return (fStatus.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

 private:
  Firebird::IMaster* fMaster;
  Firebird::CheckStatusWrapper fStatus;
  Firebird::IAttachment* fAtt = nullptr;
  std::vector<unsigned char> fTpb;
};

// yyyy.mm.dd hh:nn:ss:zzz of now, as the rows store it.
void NowText(char (&Out)[64]) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  std::snprintf(Out, sizeof Out, "%04d.%02d.%02d %02d:%02d:%02d:%03ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ts.tv_nsec / 1000000);
}

struct TRawStatement {
  std::string Sql;
  std::string Value;
};

void RawEvents(benchmark::State& State, bool GivenId) {
  TRawEventClient raw;
  std::vector<TRawStatement> queue;
  std::uint32_t given = GivenIdBase(State.thread_index()) + 5000000u;
  std::int64_t n = 0;
  char when[64];
  char sql[512];
  for (auto _ : State) {
    const auto id = static_cast<std::int32_t>(GivenId ? ++given : raw.NextEventId());
    NowText(when);
    std::snprintf(sql, sizeof sql,
                  "insert into events(ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,USER_ID,MSG_ID,ADD_INFO,CARDID,XO_ID)"
                  "values(%d,'%s',%d,%d,%d,%d,%d,?,%d,%d )",
                  id, when, 0x00010040, 14, LoopOf(n), 0, InternalEventMsgId, CardOf(n), -1);
    queue.push_back({sql, kAddInfo});
    std::snprintf(sql, sizeof sql, "update AnotherCust set LASTEVENTID=%d where ID_CUST=%d", id, CardOf(n));
    queue.push_back({sql, {}});
    if (++n % kDrainEvery == 0) queue.clear();
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.SetItemsProcessed(State.iterations());
}

void BM_RawNewId(benchmark::State& State) { RawEvents(State, false); }
void BM_RawGivenId(benchmark::State& State) { RawEvents(State, true); }

void BM_DeviceStateWrite(benchmark::State& State) {
  TDM_44 dm("", "", "", "bench");
  std::int64_t n = 0;
  for (auto _ : State) {
    if (!dm.xUpdateDeviceState(LoopOf(n), static_cast<std::int32_t>(n & 3), -1, -1))
      State.SkipWithError("state not written");
    if (++n % kDrainEvery == 0) TEventKernel::Drain();
  }
  State.SetItemsProcessed(State.iterations());
}

void BM_RawStateStatement(benchmark::State& State) {
  std::vector<std::string> queue;
  std::int64_t n = 0;
  char when[64];
  char sql[256];
  for (auto _ : State) {
    NowText(when);
    std::snprintf(sql, sizeof sql, "update objects_states set STATE=%d,STATECHANGED='%s' where id=%d",
                  static_cast<std::int32_t>(n & 3), when, LoopOf(n));
    queue.emplace_back(sql);
    if (++n % kDrainEvery == 0) queue.clear();
  }
  State.SetItemsProcessed(State.iterations());
}

void PrintRatio(bench::MedianReporter::Medians& Medians, const char* What, const std::string& Mine,
                const std::string& Raw) {
  const double mine = Medians[Mine + "items_per_second"];
  const double raw = Medians[Raw + "items_per_second"];
  if (mine > 0 && raw > 0)
    std::printf("%s (medians): %.0f / %.0f per s = %.3f\n", What, mine, raw, mine / raw);
}

void PrintRatios(bench::MedianReporter::Medians& Medians) {
  std::printf("; %d cards, events on %d loops of a 157/210 panel\n", kCards, kLoops);
  for (const int threads : kThreadCounts) {
    const std::string t = "_" + std::to_string(threads) + "t";
    const std::string on = ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    PrintRatio(Medians, ("xLogEvent new id / raw GEN_ID and formatting" + on).c_str(), "BM_LogEventNewId" + t,
               "BM_RawNewId" + t);
    PrintRatio(Medians, ("xLogEvent given id / raw formatting" + on).c_str(), "BM_LogEventGivenId" + t,
               "BM_RawGivenId" + t);
  }
  PrintRatio(Medians, "xUpdateDeviceState / raw statement formatting", "BM_DeviceStateWrite",
             "BM_RawStateStatement");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Database();
  const TEventKernel kernel;
  // One name per thread count, so that each has its own medians.
  const auto add = [](const std::string& Name, void (*Fn)(benchmark::State&), int Threads) {
    benchmark::RegisterBenchmark(Name.c_str(), Fn)->Threads(Threads)->UseRealTime()->MinTime(0.1)->Repetitions(3);
  };
  for (const int threads : kThreadCounts) {
    const std::string t = "_" + std::to_string(threads) + "t";
    add("BM_LogEventNewId" + t, BM_LogEventNewId, threads);
    add("BM_RawNewId" + t, BM_RawNewId, threads);
    add("BM_LogEventGivenId" + t, BM_LogEventGivenId, threads);
    add("BM_RawGivenId" + t, BM_RawGivenId, threads);
  }
  add("BM_DeviceStateWrite", BM_DeviceStateWrite, 1);
  add("BM_RawStateStatement", BM_RawStateStatement, 1);
  bench::MedianReporter reporter({"items_per_second"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
