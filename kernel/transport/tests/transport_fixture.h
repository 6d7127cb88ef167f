// The kernel side of real client links for the transport tests: the unit started, the
// kernel marked running, the server on a free port of 127.0.0.1 and the test peer as a
// child process. Each test starts with an empty registry and ends with one.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/core/link_notices.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/links/gate.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/client_sends.h"
#include "kernel/transport/corra_calls.h"
#include "kernel/transport/tests/link_peer_process.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn::testing {

// Copies of the listed link records.
inline std::vector<TLinkInfo> ListedLinks() {
  std::vector<TLinkInfo> links;
  WalkLinks([&](TLinkInfo& R) {
    links.push_back(R);
    return true;
  });
  return links;
}

// What the receive path handed each request handler, in order.
class TReceivedByHandlers {
 public:
  struct TReceived {
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Link = 0;
  };
  void Add(const TCorraNetServerMsgHandler& Handler, std::span<const std::uint8_t> Bytes, std::uint64_t Link) {
    std::lock_guard lock(fLock);
    fReceived[&Handler].push_back({std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()), Link});
  }
  std::vector<TReceived> Of(const TCorraNetServerMsgHandler* Handler) const {
    std::lock_guard lock(fLock);
    const auto found = fReceived.find(Handler);
    return found == fReceived.end() ? std::vector<TReceived>{} : found->second;
  }
  void Clear() {
    std::lock_guard lock(fLock);
    fReceived.clear();
  }

 private:
  mutable std::mutex fLock;
  std::map<const TCorraNetServerMsgHandler*, std::vector<TReceived>> fReceived;
};

inline TReceivedByHandlers& ReceivedBy() {
  static TReceivedByHandlers received;
  return received;
}

inline std::vector<TReceivedByHandlers::TReceived> Received(const TCorraNetServerMsgHandler* Handler) {
  return ReceivedBy().Of(Handler);
}

class TransportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = TestLogFolder();
    SetReceivedMsgObserver([](TCorraNetServerMsgHandler& Handler, std::span<const std::uint8_t> Received,
                              std::uint64_t Link) { ReceivedBy().Add(Handler, Received, Link); });
    InitKrnNetStuff();
    KrnRunning.store(true);
    ASSERT_EQ(InitCorraServer(0, kKrnCorraMaxLen), 0);
    TCorraLibLinkInfo info;
    ASSERT_GE(corra_lib::GetLinkInfo(serverhandle.load(), info), 0);
    Port = ntohs(info.Port);
  }

  static void TearDownTestSuite() {
    SetReceivedMsgObserver({});
    StopCorraServer();
    KrnRunning.store(false);
    DoneKrnNetStuff();
  }

  void SetUp() override {
    KrnRunning.store(true);
    KrnThreadsDBAllowed.store(true);
    WaitLinkFactsDone(std::chrono::seconds(10));
    TakeSentClientXml();
    TakeClosedGates();
    ReceivedBy().Clear();
  }

  void TearDown() override {
    KrnLogCrrActivity.store(false);
    KrnRunning.store(true);
    Peer.reset();
    EXPECT_TRUE(WaitUntil([] { return ListedLinks().empty(); })) << "links left listed";
    WaitLinkFactsDone(std::chrono::seconds(10));
  }

  TLinkPeer& StartPeer() {
    Peer = std::make_unique<TLinkPeer>(KRN_LINK_PEER_PATH);
    return *Peer;
  }

  // Opens N peer links and waits until the kernel lists them all; their handles.
  std::vector<std::uint64_t> OpenLinks(std::int32_t N) {
    if (!Peer) StartPeer();
    Peer->Command("open " + std::to_string(Port) + " " + std::to_string(N));
    // Listed, with the handler attached.
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<TLinkInfo> links = ListedLinks();
      if (links.size() != static_cast<std::size_t>(N)) return false;
      for (const TLinkInfo& R : links) {
        const TCorraNetServerMsgHandler* handler = HandlerOf(GetLinkHandler(std::uint64_t{R.link}));
        if (handler == nullptr) return false;
      }
      return true;
    }));
    for (std::int32_t i = 0; i < N; ++i) EXPECT_FALSE(Peer->TakePrefix("up ").empty());
    std::vector<std::uint64_t> handles;
    for (const TLinkInfo& R : ListedLinks()) handles.push_back(std::uint64_t{R.link});
    // A link is listed a moment before its request handler is attached.
    for (const std::uint64_t link : handles)
      EXPECT_TRUE(WaitUntil([&] { return GetLinkHandler(link) != 0; }));
    return handles;
  }

  static std::string LogText(const std::string& Title) {
    const std::string day = FormatDT("yyyymmdd", Now());
    return test::ReadFile(Folder + "/" + day + "/" + Title + "_" + day + ".log");
  }

  static std::string NamedLogText(const std::string& Name) {
    return test::ReadFile(GetDatedLogFileName(Name, "log", -1));
  }

  static bool LogHas(const std::string& Title, const std::string& Text) {
    return WaitUntil([&] { return LogText(Title).find(Text) != std::string::npos; });
  }

  static inline std::string Folder;
  static inline std::int32_t Port = 0;
  std::unique_ptr<TLinkPeer> Peer;
};

}  // namespace qardoa::krn::testing
