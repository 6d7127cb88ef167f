// Several real links through the test peer, each known by its peer number and its registry
// record, with the arrivals of every link collected up to a closing marker: the marker
// goes to every link after the sends under test, so a link that got nothing before it got
// nothing at all, without waiting for a quiet spell.
#pragma once

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/transport/client_links.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/tests/transport_fixture.h"

namespace qardoa::krn::testing {

struct TArrivalLine {
  std::int32_t Code = 0;
  std::int64_t LengthField = 0;
  std::size_t Size = 0;
  std::string Hex;
  std::string Crc;
};

inline bool ParseArrival(const std::string& Line, std::int32_t& Peer, TArrivalLine& A) {
  if (Line.rfind("recv ", 0) != 0) return false;
  std::istringstream in(Line.substr(5));
  return static_cast<bool>(in >> Peer >> A.Code >> A.LengthField >> A.Size >> A.Hex >> A.Crc);
}

class ManyLinksTest : public TransportTest {
 protected:
  static constexpr std::int16_t kMarkCode = 8213;  // sent without the state check

  struct TPeerLink {
    std::uint64_t Link = 0;
    TLinkInfo* Rec = nullptr;
  };

  void TearDown() override {
    Links.clear();
    TransportTest::TearDown();
  }

  // Opens N links; Links[i] is the peer's link i.
  void Open(std::int32_t N) {
    const std::vector<std::uint64_t> handles = OpenLinks(N);
    Links.assign(static_cast<std::size_t>(N), {});
    for (std::size_t k = 0; k < handles.size(); ++k) {
      const auto tag = static_cast<std::uint32_t>(k);
      SendBufferDataToClientByLink2(&tag, 4, kMarkCode, handles[k]);
    }
    for (std::int32_t n = 0; n < N; ++n) {
      std::int32_t peer = -1;
      TArrivalLine a;
      ASSERT_TRUE(ParseArrival(Peer->TakePrefix("recv "), peer, a));
      ASSERT_GE(peer, 0);
      ASSERT_LT(peer, N);
      const std::size_t k = std::stoul(a.Hex.substr(12, 2), nullptr, 16);
      ASSERT_LT(k, handles.size());
      Links[static_cast<std::size_t>(peer)].Link = handles[k];
      ASSERT_GE(GetLinkInfoByHandle2(handles[k], Links[static_cast<std::size_t>(peer)].Rec), 0);
    }
    // The connect notices (a connection list to some application types) run on their own
    // thread; they must be done before a test gives the links their types.
    ASSERT_TRUE(WaitLinkFactsDone(std::chrono::seconds(10)));
  }

  void Set(std::size_t I, std::int16_t AppType, TCorraConState State, std::int32_t OpId = 0) {
    TLinkInfo& r = *Links.at(I).Rec;
    r.appType = AppType;
    r.StoreConnState(State);
    r.StoreOp_Id(OpId);
  }

  // What each peer link got since the last call, up to the marker sent now.
  std::map<std::int32_t, std::vector<TArrivalLine>> Arrivals() {
    for (const TPeerLink& l : Links) SendBufferDataToClientByLink2(nullptr, 0, kMarkCode, l.Link);
    std::map<std::int32_t, std::vector<TArrivalLine>> got;
    std::size_t marks = 0;
    while (marks < Links.size()) {
      const std::string line = Peer->TakePrefix("recv ");
      std::int32_t peer = -1;
      TArrivalLine a;
      if (!ParseArrival(line, peer, a)) {
        ADD_FAILURE() << "a marker did not arrive";
        break;
      }
      if (a.Code == kMarkCode) {
        ++marks;
        continue;
      }
      got[peer].push_back(a);
    }
    return got;
  }

  // The codes each peer link got, in order.
  std::map<std::int32_t, std::vector<std::int32_t>> CodesArrived() {
    std::map<std::int32_t, std::vector<std::int32_t>> codes;
    for (const auto& [peer, list] : Arrivals())
      for (const TArrivalLine& a : list) codes[peer].push_back(a.Code);
    return codes;
  }

  std::vector<TPeerLink> Links;
};

}  // namespace qardoa::krn::testing
