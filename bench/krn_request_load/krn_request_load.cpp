// Request load on the kernel's client links: 200 workstation links on 127.0.0.1, each
// sending its next request as soon as the previous one is answered, against the kernel
// side in this process (the binding, the registry, the receive path, one request handler
// thread per link and KrnServerSendMsg). The workstations send code 2 without registering,
// so each request is accepted and answered by the "<GetAppType>" query (compressed XML).
//
// The baseline is a plain TCP loop in the same run: the same workstations (the same peer
// program, plain sockets) against an epoll server in this process that answers each
// request with the same 6 bytes. Reports answers per second and the p50 and p99 latency
// from send to answer of both, and the ratio of their rates.
//
//   taskset -c 6,7 build/bin/krn_request_load
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/common/median_reporter.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/tests/link_peer_process.h"

namespace krn = qardoa::krn;

namespace {

constexpr int kLinks = 200;
constexpr int kSeconds = 5;
constexpr int kRequestCode = 2;
constexpr int kRequestBody = 16;
constexpr std::uint8_t kAnswer[6] = {2, 0, 0, 0, 0, 0};

struct TLoadResult {
  double Rate = 0;
  double P50 = 0;
  double P99 = 0;
};

// "load <answers> <seconds> <p50> <p99>" of the peer.
TLoadResult RunPeer(const std::string& Command) {
  krn::testing::TLinkPeer peer(KRN_LINK_PEER_PATH);
  peer.Command(Command);
  const std::string line = peer.TakePrefix("load ", std::chrono::seconds(kSeconds + 60));
  std::istringstream in(line.substr(line.empty() ? 0 : 5));
  double answers = 0, seconds = 0;
  TLoadResult result;
  in >> answers >> seconds >> result.P50 >> result.P99;
  result.Rate = seconds > 0 ? answers / seconds : 0;
  return result;
}

// ---- the kernel side --------------------------------------------------------------

std::int32_t KernelPort() {
  static const std::int32_t port = [] {
    krn::InitKrnNetStuff();
    krn::KrnRunning.store(true);
    // No database here: the handlers serve without one.
    krn::KrnThreadsDBAllowed.store(false);
    krn::KrnExecWoDBConnect.store(true);
    krn::InitCorraServer(0, krn::kKrnCorraMaxLen);
    krn::TCorraLibLinkInfo info;
    krn::corra_lib::GetLinkInfo(krn::serverhandle.load(), info);
    return static_cast<std::int32_t>(ntohs(info.Port));
  }();
  return port;
}

// ---- the plain TCP loop -----------------------------------------------------------

// One thread with epoll: reads requests ([code][length][body]) and answers each with 6 bytes.
class TPlainServer {
 public:
  TPlainServer() {
    fListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int one = 1;
    ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fListen, 1024);
    socklen_t size = sizeof address;
    ::getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &size);
    fPort = ntohs(address.sin_port);
    fEpoll = ::epoll_create1(0);
    Watch(fListen);
    fThread = std::thread([this] { Run(); });
  }
  ~TPlainServer() {
    fStop = true;
    fThread.join();
    for (const auto& [fd, buffer] : fBuffers) ::close(fd);
    ::close(fEpoll);
    ::close(fListen);
  }
  int Port() const { return fPort; }

 private:
  void Watch(int Fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = Fd;
    ::epoll_ctl(fEpoll, EPOLL_CTL_ADD, Fd, &event);
  }

  void Run() {
    epoll_event events[256];
    std::uint8_t chunk[65536];
    while (!fStop) {
      const int n = ::epoll_wait(fEpoll, events, 256, 100);
      for (int k = 0; k < n; ++k) {
        const int fd = events[k].data.fd;
        if (fd == fListen) {
          for (int client; (client = ::accept4(fListen, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
            int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fBuffers[client];
            Watch(client);
          }
          continue;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
          ::epoll_ctl(fEpoll, EPOLL_CTL_DEL, fd, nullptr);
          ::close(fd);
          fBuffers.erase(fd);
          continue;
        }
        std::vector<std::uint8_t>& buffer = fBuffers[fd];
        buffer.insert(buffer.end(), chunk, chunk + got);
        std::size_t used = 0;
        while (buffer.size() - used >= 6) {
          std::uint32_t length = 0;
          std::memcpy(&length, buffer.data() + used + 2, 4);
          if (buffer.size() - used < 6 + length) break;
          used += 6 + length;
          if (::write(fd, kAnswer, 6) != 6) break;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
      }
    }
  }

  int fListen = -1;
  int fEpoll = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::map<int, std::vector<std::uint8_t>> fBuffers;
  std::thread fThread;
};

void Publish(benchmark::State& State, const TLoadResult& Result) {
  State.SetIterationTime(kSeconds);
  State.counters["answers_per_s"] = Result.Rate;
  State.counters["p50_us"] = Result.P50;
  State.counters["p99_us"] = Result.P99;
}

std::string LoadCommand(const char* Verb, int Port) {
  return std::string(Verb) + " " + std::to_string(Port) + " " + std::to_string(kLinks) + " " +
         std::to_string(kSeconds) + " " + std::to_string(kRequestCode) + " " + std::to_string(kRequestBody);
}

void BM_KernelLinks(benchmark::State& State) {
  const std::int32_t port = KernelPort();
  for (auto _ : State) Publish(State, RunPeer(LoadCommand("load", port)));
}

void BM_PlainTcp(benchmark::State& State) {
  TPlainServer server;
  for (auto _ : State) Publish(State, RunPeer(LoadCommand("tcpload", server.Port())));
}

BENCHMARK(BM_KernelLinks)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PlainTcp)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

// The ratio of the median answer rates after the runs.
void PrintRatios(qardoa::bench::MedianReporter::Medians& Medians) {
  std::printf("\n");
  const double kernel = Medians["BM_KernelLinksanswers_per_s"];
  const double plain = Medians["BM_PlainTcpanswers_per_s"];
  if (plain > 0)
    std::printf("kernel links / plain TCP, answers per second (medians): %.0f / %.0f = %.3f\n", kernel, plain,
                kernel / plain);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qardoa::bench::MedianReporter reporter({"answers_per_s"}, PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  krn::StopCorraServer();
  krn::KrnRunning.store(false);
  krn::DoneKrnNetStuff();
  return 0;
}
