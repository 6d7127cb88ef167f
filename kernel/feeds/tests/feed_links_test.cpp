// The feeds on real client links: the workstation is the test peer in its own process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kernel/alarms/event_tape.h"
#include "kernel/feeds/event_feed_sends.h"
#include "kernel/feeds/event_histories.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/transport/tests/transport_fixture.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::HasSubstr;

// "recv <i> <code> <length field> <size> <hex>" split into its parts.
struct TRecv {
  int Code = 0;
  std::string Hex;
};

TRecv ParseRecv(const std::string& Line) {
  std::istringstream in(Line.substr(5));
  TRecv r;
  int link = 0;
  long long length = 0, size = 0;
  in >> link >> r.Code >> length >> size >> r.Hex;
  return r;
}

std::uint32_t HexU32At(const std::string& Hex, std::size_t Byte) {
  std::uint32_t v = 0;
  for (int b = 3; b >= 0; --b)
    v = v * 256 + static_cast<std::uint32_t>(std::stoul(Hex.substr((Byte + static_cast<std::size_t>(b)) * 2, 2), nullptr, 16));
  return v;
}

std::string FromHex(const std::string& Hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoul(Hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

class FeedLinks : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    MaxEventId.store(0);
    ASSERT_TRUE(InitLocalEventsTable());
    TFeedEnvironment env;
    env.DBAccessAllowed = [] { return true; };
    SetFeedEnvironment(std::move(env));
  }
  void TearDown() override {
    ResetFeedEnvironment();
    FreeLocalEventsTable();
    MaxEventId.store(0);
    TransportTest::TearDown();
  }
};

TEST_F(FeedLinks, TheLiveFeedReachesTheWorkstationAsOneCompressedMessage) {
  const std::uint64_t link = OpenLinks(1).at(0);
  for (std::uint32_t id = 1; id <= 3; ++id) {
    TEventRec ER{};
    ER.id = id;
    ER.obj_id = -1;
    ER.cardid = -1;
    ER.code = 100;
    ASSERT_EQ(LocalEventsTable()->AddEvent(ER), 1);
  }
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "linkfeed"};
  dm.fEventsEnable = true;
  dm.US_Op_id = 1;
  xSendAllAnotherEvent32(dm, link, 99, 0, true);
  EXPECT_EQ(dm.fLastEventId, 3u);
  const TRecv recv = ParseRecv(Peer->TakePrefix("recv 0 "));
  EXPECT_EQ(recv.Code, crrEvents21);
  ASSERT_GE(recv.Hex.size(), 20u);
  EXPECT_EQ(HexU32At(recv.Hex, 6), 3u * 1324u);  // the compressed block's raw size
}

TEST_F(FeedLinks, AHistoryEndsWithItsMarkerTrailer) {
  const std::uint64_t link = OpenLinks(1).at(0);
  TDM_44 dm{"/nonexistent/qrd.fdb", "SYSDBA", "masterkey", "linkhist"};
  TEventRec ER{};
  ER.id = 9;
  ER.obj_id = 77;
  ER.cardid = -1;
  ER.code = 100;
  ASSERT_EQ(LocalEventsTable()->AddEvent(ER), 1);
  xSendHistoryByObjId(dm, link, 77, 0);
  EXPECT_EQ(ParseRecv(Peer->TakePrefix("recv 0 ")).Code, crrHistoryObj);
  const std::string xml = Peer->TakePrefix("xml 0 ");
  ASSERT_FALSE(xml.empty());
  EXPECT_THAT(FromHex(xml.substr(xml.rfind(' ') + 1)), HasSubstr("<ObjHistory2End data_size="));
}

}  // namespace
}  // namespace qardoa::krn::testing
