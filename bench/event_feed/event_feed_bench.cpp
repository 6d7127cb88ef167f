// The live event feed under load: a feeder thread puts events on the event tape at a fixed
// rate; 200 workstation links on 127.0.0.1 (the test peer in its own process), each with
// its own request handler thread and data module, are ticked with 1312 every kTickMs, and
// each handler's feed sends what is new through the client sends. Delivered events are
// counted at the workstations (the uncompressed size of each 1372 message / 1324), and
// the latency of every event runs from its add to the tape to its message's arrival.
//
// The baseline in the same run: the same feeder and ticks, and on each tick one thread
// sends every link the new events' records itself through the same one-link send, with
// no tape selection, rights, records fill or handler thread.
//
//   taskset -c 6,7 build/bin/event_feed_bench
#include <arpa/inet.h>

#include <benchmark/benchmark.h>

#include "bench/common/median_reporter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/alarms/event_tape.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/tests/link_peer_process.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/event_records.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace krn = qardoa::krn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLinks = 200;
constexpr int kSeconds = 5;
constexpr int kTickMs = 100;
constexpr int kEventsPerSecond = 2000;
constexpr std::size_t kRecordSize = 1324;

struct TFeedResult {
  double Delivered = 0;  // events per second, all links together
  double P50 = 0;        // microseconds
  double P99 = 0;
  double LinksFed = 0;   // links that received events
};

std::int32_t KernelPort() {
  static const std::int32_t port = [] {
    krn::InitKrnNetStuff();
    krn::KrnRunning.store(true);
    krn::KrnThreadsDBAllowed.store(false);  // the handlers serve without a database
    krn::KrnExecWoDBConnect.store(true);
    krn::InitCorraServer(0, krn::kKrnCorraMaxLen);
    krn::TCorraLibLinkInfo info;
    krn::corra_lib::GetLinkInfo(krn::serverhandle.load(), info);
    krn::TFeedEnvironment env;
    env.DBAccessAllowed = [] { return true; };  // the feed reads only the tape
    krn::SetFeedEnvironment(std::move(env));
    return static_cast<std::int32_t>(ntohs(info.Port));
  }();
  return port;
}

std::vector<std::uint64_t> Links() {
  std::vector<std::uint64_t> links;
  krn::WalkLinks([&](krn::TLinkInfo& R) {
    links.push_back(std::uint64_t{R.link});
    return true;
  });
  return links;
}

// The run: the peer's links, the feeder, the ticks and the arrivals.
class TFeedRun {
 public:
  explicit TFeedRun(bool ThroughFeed) : fThroughFeed(ThroughFeed) {}

  TFeedResult Run() {
    // The links of a run before are gone first.
    for (const auto gone = Clock::now() + std::chrono::seconds(30); !Links().empty() && Clock::now() < gone;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    krn::MaxEventId.store(0);
    krn::InitLocalEventsTable();
    krn::testing::TLinkPeer peer(KRN_LINK_PEER_PATH);
    peer.Command("open " + std::to_string(KernelPort()) + " " + std::to_string(kLinks));
    for (int i = 0; i < kLinks; ++i) peer.TakePrefix("up ", std::chrono::seconds(30));
    const auto ready = Clock::now() + std::chrono::seconds(30);
    std::vector<std::uint64_t> links;
    while (Clock::now() < ready) {
      links = Links();
      bool all = static_cast<int>(links.size()) == kLinks;
      for (const std::uint64_t l : links) all = all && krn::GetLinkHandler(l) != 0;
      if (all) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    AddEvent();  // the links start after the first event
    std::map<std::uint64_t, int> index;
    for (const std::uint64_t l : links) {
      krn::TLinkInfo* li = nullptr;
      if (krn::GetLinkInfoByHandle2(l, li) >= 0 && li != nullptr) li->appType = 99;
      krn::TCorraNetServerMsgHandler* h = krn::HandlerOf(krn::GetLinkHandler(l));
      if (h == nullptr) continue;
      h->EventsCount.store(1u << 20);
      h->SetEnableExecWoDBConnect(true);
      h->LRHR.link = l;  // as a registered workstation's handler knows its link
      auto lock = h->LockModule();
      h->Module()->fEventsEnable = true;
      h->Module()->US_Op_id = 1;
      h->Module()->fLastEventId = 1;
    }
    std::atomic<bool> stop{false};
    std::thread reader([&] { Read(peer, stop); });
    std::thread feeder([&] {
      const auto start = Clock::now();
      std::int64_t added = 0;
      while (!stop.load()) {
        const auto due = static_cast<std::int64_t>(
            std::chrono::duration<double>(Clock::now() - start).count() * kEventsPerSecond);
        while (added < due) {
          AddEvent();
          ++added;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto start = Clock::now();
    std::vector<std::uint32_t> sentTo(links.size(), 1);
    while (Clock::now() - start < std::chrono::seconds(kSeconds)) {
      const auto tick = Clock::now();
      if (fThroughFeed) {
        for (const std::uint64_t l : links)
          if (auto* h = krn::HandlerOf(krn::GetLinkHandler(l))) h->AddMsgByBufferEvUpdate(l, 1);
      } else {
        SendDirect(links, sentTo);
      }
      std::this_thread::sleep_until(tick + std::chrono::milliseconds(kTickMs));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    feeder.join();
    reader.join();
    TFeedResult result;
    std::lock_guard lock(fLock);
    result.Delivered = static_cast<double>(fDelivered) / elapsed;
    result.LinksFed = static_cast<double>(fLinksFed);
    if (!fLatencies.empty()) {
      std::sort(fLatencies.begin(), fLatencies.end());
      result.P50 = fLatencies[fLatencies.size() / 2];
      result.P99 = fLatencies[fLatencies.size() * 99 / 100];
    }
    return result;
  }

 private:
  void AddEvent() {
    krn::TEventRec ER{};
    {
      std::lock_guard lock(fLock);
      ER.id = static_cast<std::uint32_t>(fAdded.size() + 1);
      fAdded.push_back(Clock::now());
    }
    ER.code = 100;
    ER.obj_id = -1;
    ER.cardid = -1;
    krn::LocalEventsTable()->AddEvent(ER);
  }

  // The baseline: each link gets the records of the events added since its last send.
  void SendDirect(const std::vector<std::uint64_t>& Links, std::vector<std::uint32_t>& SentTo) {
    std::uint32_t newest = 0;
    {
      std::lock_guard lock(fLock);
      newest = static_cast<std::uint32_t>(fAdded.size());
    }
    for (std::size_t i = 0; i < Links.size(); ++i) {
      if (newest <= SentTo[i]) continue;
      const std::size_t count = newest - SentTo[i];
      fBuffer.assign(count * kRecordSize, 0);
      for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t id = SentTo[i] + 1 + static_cast<std::uint32_t>(k);
        std::memcpy(fBuffer.data() + k * kRecordSize, &id, 4);
      }
      krn::SendBinDataToClientByLink(fBuffer.data(), krn::crrEvents21, Links[i],
                                     static_cast<std::int32_t>(fBuffer.size()), true);
      SentTo[i] = newest;
    }
  }

  // "recv <i> 1372 <length> <size> <hex>": the compressed block starts with the count of
  // uncompressed bytes; the link's events arrive in id order from id 2 on.
  void Read(krn::testing::TLinkPeer& Peer, const std::atomic<bool>& Stop) {
    std::map<int, std::uint32_t> received;
    while (!Stop.load()) {
      const std::string line = Peer.TakePrefix("recv ", std::chrono::milliseconds(50));
      if (line.empty()) continue;
      const auto at = Clock::now();
      std::istringstream in(line.substr(5));
      int link = 0, code = 0;
      long long length = 0, size = 0;
      std::string hex;
      in >> link >> code >> length >> size >> hex;
      if (code != krn::crrEvents21 || hex.size() < 20) continue;
      std::uint32_t raw = 0;
      for (int b = 3; b >= 0; --b) raw = raw * 256 + static_cast<std::uint32_t>(std::stoul(hex.substr(12 + b * 2, 2), nullptr, 16));
      const std::uint32_t events = raw / kRecordSize;
      std::uint32_t& seen = received[link];
      std::lock_guard lock(fLock);
      for (std::uint32_t k = 0; k < events; ++k) {
        const std::uint32_t id = seen + 2 + k;  // event 1 is the start mark
        if (id <= fAdded.size())
          fLatencies.push_back(std::chrono::duration<double, std::micro>(at - fAdded[id - 1]).count());
      }
      if (seen == 0 && events > 0) ++fLinksFed;
      seen += events;
      fDelivered += events;
    }
  }

  bool fThroughFeed;
  std::mutex fLock;
  std::vector<Clock::time_point> fAdded;
  std::vector<double> fLatencies;
  std::uint64_t fDelivered = 0;
  std::uint64_t fLinksFed = 0;
  std::vector<std::uint8_t> fBuffer;
};

void Publish(benchmark::State& State, const TFeedResult& R) {
  State.SetIterationTime(kSeconds);
  State.counters["events_per_s"] = R.Delivered;
  State.counters["p50_us"] = R.P50;
  State.counters["p99_us"] = R.P99;
  State.counters["links_fed"] = R.LinksFed;
}

void BM_FeedThroughHandlers(benchmark::State& State) {
  for (auto _ : State) Publish(State, TFeedRun(true).Run());
}

void BM_PlainLinkSends(benchmark::State& State) {
  for (auto _ : State) Publish(State, TFeedRun(false).Run());
}

BENCHMARK(BM_FeedThroughHandlers)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlainLinkSends)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

void PrintRatios(qardoa::bench::MedianReporter::Medians& Medians) {
  std::printf("; tick %d ms, tape fed at %d events/s, %d links\n", kTickMs, kEventsPerSecond, kLinks);
  const double feed = Medians["BM_FeedThroughHandlersevents_per_s"];
  const double plain = Medians["BM_PlainLinkSendsevents_per_s"];
  if (plain > 0)
    std::printf("feed / plain link sends, delivered events per second (medians): %.0f / %.0f = %.3f\n", feed, plain,
                feed / plain);
  const double feedP50 = Medians["BM_FeedThroughHandlersp50_us"];
  const double plainP50 = Medians["BM_PlainLinkSendsp50_us"];
  if (plainP50 > 0)
    std::printf("feed / plain link sends, p50 latency (medians): %.0f / %.0f us = %.3f; p99 %.0f / %.0f us\n",
                feedP50, plainP50, feedP50 / plainP50, Medians["BM_FeedThroughHandlersp99_us"],
                Medians["BM_PlainLinkSendsp99_us"]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qardoa::bench::MedianReporter reporter({"events_per_s", "p50_us", "p99_us"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  krn::StopCorraServer();
  krn::KrnRunning.store(false);
  krn::DoneKrnNetStuff();
  return 0;
}
