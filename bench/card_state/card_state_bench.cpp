// Card-state transitions per second through xExamineCustStatus3 on one thread: each card
// goes through arm -> alarm -> repeated alarm -> disarm (with the operator's reset) -> arm
// (codes 1, 14, 14, 2, 1), on one card and on 10,000 cards in turn. The neighbours are the
// real caches, alarm table and event tape with a data module that never connects (its SQL
// is queued and dropped); the state-update thread, the SMS notifier and the awaited-event
// list are absent, as on a kernel without them. BM_PlainSwitch* drive the same transitions
// through a plain state switch over the same card records: the ratio is the cost of the
// machine (its cases, the alarm table, the event tape, the card cache and the common tail).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median_reporter.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"

namespace {

using namespace qardoa::krn;

constexpr std::int32_t kCards = 10000;
constexpr std::int32_t kFirstDevice = 1000;
constexpr std::int32_t kFirstCard = 100000;
constexpr std::array<std::int32_t, 5> kCycle = {1, 14, 14, 2, 1};

struct TCardState {
  std::int32_t Status = 3;
  std::int32_t StatusEx = 0;
};

struct BenchKernel {
  std::unique_ptr<TkrnObjCh> cache;
  std::unique_ptr<TDM_44> dm;
  std::vector<TCardState> cards;

  BenchKernel() : cards(kCards) {
    cache = std::make_unique<TkrnObjCh>(false, 3 * kCards);
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    InitKrnCustsCache(kCards + 16, 1);
    for (std::int32_t i = 0; i < kCards; ++i) {
      *rec = TKrnConfigTreeNodeRec2{};
      rec->id = kFirstDevice + i * 2;
      rec->objType = 157;
      rec->ObjSubtype = 5;
      rec->cust_id = kFirstCard + i;
      rec->isActive = 1;
      cache->iAddObject(*rec, "bench");
      *rec = TKrnConfigTreeNodeRec2{};
      rec->id = kFirstDevice + i * 2 + 1;
      rec->parID = kFirstDevice + i * 2;
      rec->objType = 162;
      rec->ObjSubtype = 1;
      rec->LA = 1;
      rec->cust_id = kFirstCard + i;
      rec->isActive = 1;
      cache->iAddObject(*rec, "bench");
      TKrnCustRec card{};
      card.ID_CUST = kFirstCard + i;
      card.CustStatus = 3;
      kcusts.load()->AddCust(card, "bench");
    }
    kc.store(cache.get());
    KrnAppObjId.store(9001);
    InitLocalAlarmsTable();
    InitLocalEventsTable();
    SetLocalEventIdBlock(1, 0x7FFFFFFF);
    EventIdPoolActive.store(true);
    dm = std::make_unique<TDM_44>("", "", "", "bench");
    KrnUseStateUpdQueue.store(false);
    DevTraceOn.store(false);
  }
};

BenchKernel& Kernel() {
  static BenchKernel kernel;
  return kernel;
}

// The statements a connected module would have sent, and the journal of the neighbours
// still pending, are emptied as the real neighbours would have taken the work.
void Drain(std::int64_t Step) {
  if ((Step & 1023) != 0) return;
  TakeQueuedKrnQueries();
  TakePendingCalls();
}

TKrnMsgHandlerRec Message(std::int32_t Card, std::int32_t Code, const TCardState& State, std::uint32_t EventId) {
  TKrnMsgHandlerRec rec{};
  rec.MsgCode = Code;
  rec.MsgId = 1;
  rec.OP_id = kFirstDevice + Card * 2;
  rec.OPType = 157;
  rec.OPSubtype = 5;
  rec.ShleifId = rec.OP_id + 1;
  rec.ShleifNum = 1;
  rec.cust_id = kFirstCard + Card;
  rec.Cust_Status = State.Status;
  rec.Cust_StatusEx = State.StatusEx;
  rec.EventCode = Code;
  rec.EventClass = 0x44000;
  rec.EventId = EventId;
  rec.AlarmViewParam = 4;
  rec.CanDropGZAction = true;
  // The disarm is the operator's: it may reset the alarm.
  rec.CanResetAlarm = Code == 2;
  return rec;
}

void RunMachine(benchmark::State& State, std::int32_t Cards) {
  BenchKernel& kernel = Kernel();
  std::int64_t step = 0;
  std::uint32_t eventId = 1;
  for (auto _ : State) {
    const auto card = static_cast<std::int32_t>((step / static_cast<std::int64_t>(kCycle.size())) % Cards);
    const std::int32_t code = kCycle[static_cast<std::size_t>(step % static_cast<std::int64_t>(kCycle.size()))];
    TCardState& state = kernel.cards[static_cast<std::size_t>(card)];
    TKrnMsgHandlerRec rec = Message(card, code, state, eventId++);
    benchmark::DoNotOptimize(xExamineCustStatus3(rec, *kernel.dm, 0));
    state.Status = rec.Cust_Status;
    state.StatusEx = rec.Cust_StatusEx;
    Drain(++step);
  }
  State.counters["per_s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

// The same transitions as a plain switch on the code and the card's state.
__attribute__((noinline)) bool PlainTransition(TKrnMsgHandlerRec& Rec) {
  switch (Rec.MsgCode) {
    case 1:
      if (Rec.Cust_Status != 7) {
        Rec.Cust_Status = 2;
        Rec.Cust_StatusEx = 0;
      }
      return true;
    case 14:
      Rec.Cust_StatusEx = Rec.Cust_Status == 7 ? 39 : 0;
      Rec.Cust_Status = 7;
      return true;
    case 2:
      Rec.Cust_Status = Rec.CanResetAlarm ? 3 : 7;
      Rec.Cust_StatusEx = Rec.CanResetAlarm ? 0 : 48;
      return true;
    default:
      return false;
  }
}

void RunPlain(benchmark::State& State, std::int32_t Cards) {
  BenchKernel& kernel = Kernel();
  std::int64_t step = 0;
  std::uint32_t eventId = 1;
  for (auto _ : State) {
    const auto card = static_cast<std::int32_t>((step / static_cast<std::int64_t>(kCycle.size())) % Cards);
    const std::int32_t code = kCycle[static_cast<std::size_t>(step % static_cast<std::int64_t>(kCycle.size()))];
    TCardState& state = kernel.cards[static_cast<std::size_t>(card)];
    TKrnMsgHandlerRec rec = Message(card, code, state, eventId++);
    benchmark::DoNotOptimize(PlainTransition(rec));
    state.Status = rec.Cust_Status;
    state.StatusEx = rec.Cust_StatusEx;
    ++step;
  }
  State.counters["per_s"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_MachineOneCard(benchmark::State& State) { RunMachine(State, 1); }
void BM_MachineManyCards(benchmark::State& State) { RunMachine(State, kCards); }
void BM_PlainSwitchOneCard(benchmark::State& State) { RunPlain(State, 1); }
void BM_PlainSwitchManyCards(benchmark::State& State) { RunPlain(State, kCards); }

BENCHMARK(BM_PlainSwitchOneCard)->Repetitions(3);
BENCHMARK(BM_MachineOneCard)->Repetitions(3);
BENCHMARK(BM_PlainSwitchManyCards)->Repetitions(3);
BENCHMARK(BM_MachineManyCards)->Repetitions(3);

void PrintRatios(qardoa::bench::MedianReporter::Medians& Medians) {
  std::printf("; %d cards, cycle 1, 14, 14, 2, 1\n", kCards);
  const auto ratio = [&](const char* What, const std::string& Machine, const std::string& Plain) {
    const double a = Medians[Machine];
    const double b = Medians[Plain];
    if (b > 0) std::printf("%s: %.0f / %.0f transitions/s = %.4f\n", What, a, b, a / b);
  };
  ratio("one card, machine / plain switch", "BM_MachineOneCardper_s", "BM_PlainSwitchOneCardper_s");
  ratio("10,000 cards in turn, machine / plain switch", "BM_MachineManyCardsper_s", "BM_PlainSwitchManyCardsper_s");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qardoa::bench::MedianReporter reporter({"per_s"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
