// Request cases on real client links: one link from the test peer, its handler in this
// process, requests sent as the workstation sends them and the answers the peer reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/event_feed_sends.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/requests/tests/feed_calls.h"
#include "kernel/transport/tests/transport_fixture.h"

namespace qardoa::krn::testing {

// One message the peer received: its code, length field, frame size and first bytes.
struct TArrival {
  std::int32_t Code = 0;
  std::int32_t Length = 0;
  std::int32_t Size = 0;
  std::string Hex;
};

inline std::string HexOf(const void* Data, std::size_t Size) {
  std::string hex;
  for (std::size_t i = 0; i < Size; ++i) hex += Format("%.2X", static_cast<const std::uint8_t*>(Data)[i]);
  return hex;
}

inline std::string FrameHex(std::int16_t Code, const std::string& BodyHex) {
  const std::uint32_t len = static_cast<std::uint32_t>(BodyHex.size() / 2);
  std::uint8_t header[6];
  std::memcpy(header, &Code, 2);
  std::memcpy(header + 2, &len, 4);
  return HexOf(header, 6) + BodyHex;
}

inline std::string Int32Hex(std::int32_t Value) { return HexOf(&Value, 4); }

// A copy of the schema database at Path, opened as the module the link handlers use; the
// caller owns the module and keeps it past the handlers.
inline std::unique_ptr<TDM_44> AttachSchemaCopy(const std::string& Path) {
  std::filesystem::copy_file(SchemaDatabase(), Path);
  KrnThreadsDBAllowed.store(true);
  KrnExecWoDBConnect.store(false);
  std::unique_ptr<TDM_44> main = TDM_44::Create(nullptr, Path, "SYSDBA", "masterkey", "main");
  SetServerMsgHandlerDatabase(std::shared_ptr<const TDM_44>(main.get(), [](const TDM_44*) {}));
  return main;
}

class RequestLinkTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    TraceEventFeedCalls();
    TakeEventFeedCalls();
    TakeQueuedKrnRequests();
  }
  void TearDown() override {
    ResetFeedEnvironment();
    TransportTest::TearDown();
  }

  // Opens the link and gives it an application code and state.
  TCorraNetServerMsgHandler* Open(std::int16_t AppType, TCorraConState State) {
    fLink = OpenLinks(1).at(0);
    fHandler = HandlerOf(GetLinkHandler(fLink));
    EXPECT_TRUE(WaitUntil([&] { return fHandler->EnableExecWoDBConnect() || fHandler->Module() != nullptr; }));
    TLinkInfo* li = Record();
    li->appType = AppType;
    li->StoreConnState(State);
    return fHandler;
  }
  TLinkInfo* Record() const {
    TLinkInfo* li = nullptr;
    return GetLinkInfoByHandle2(fLink, li) < 0 ? nullptr : li;
  }
  // Sends a request and waits until the handler served it.
  void Request(std::int16_t Code, const std::string& BodyHex = "") {
    const std::int32_t before = fHandler->ftotal();
    Peer->Command("send 0 " + FrameHex(Code, BodyHex));
    ASSERT_TRUE(WaitUntil([&] { return fHandler->ftotal() > before; }));
  }
  // What reached the peer within a short while.
  std::vector<TArrival> Arrivals(std::chrono::milliseconds Quiet = std::chrono::milliseconds(400)) {
    std::vector<TArrival> got;
    for (;;) {
      const std::string line = Peer->TakePrefix("recv ", Quiet);
      if (line.empty()) return got;
      std::istringstream in(line.substr(5));
      TArrival a;
      int index = 0;
      in >> index >> a.Code >> a.Length >> a.Size >> a.Hex;
      got.push_back(a);
    }
  }
  // The inflated text of the next code-36 message.
  std::string NextXml(std::chrono::milliseconds Timeout = std::chrono::seconds(20)) {
    const std::string line = Peer->TakePrefix("xml ", Timeout);
    if (line.empty()) return {};
    std::istringstream in(line.substr(4));
    int index = 0, count = 0;
    std::string hex;
    in >> index >> count >> hex;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }

  std::uint64_t fLink = 0;
  TCorraNetServerMsgHandler* fHandler = nullptr;
};

}  // namespace qardoa::krn::testing
