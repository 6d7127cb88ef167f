#include "kernel/transport/link_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/globals/kernel_flags.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/tests/many_links_fixture.h"

namespace qardoa::krn {
namespace {

using testing::ManyLinksTest;

class LinkQueriesTest : public ManyLinksTest {
 protected:
  TCorraNetServerMsgHandler& HandlerAt(std::size_t I) { return *HandlerOf(Links.at(I).Rec->Handler); }

  void TearDown() override {
    for (TPeerLink& l : Links) l.Rec->StoreIsDisconnected(false);
    ManyLinksTest::TearDown();
  }
};

TEST_F(LinkQueriesTest, LinkIdsAndMarkedLinks) {
  Open(3);
  Set(0, 4, lcsConEstablished);
  Set(1, 15, lcsConEstablished);
  Set(2, 20, lcsInitial);
  Links[0].Rec->id = 7;
  Links[1].Rec->id = 9;
  std::uint64_t link = 0;
  EXPECT_TRUE(GetLinkByLinkId(9, link));
  EXPECT_EQ(link, Links[1].Link);
  link = 5;
  EXPECT_FALSE(GetLinkByLinkId(8, link));
  EXPECT_EQ(link, 5u);

  std::string host;
  EXPECT_FALSE(IsAppInListAlready2(15, host, Links[1].Link)) << "the asking link itself";
  EXPECT_TRUE(IsAppInListAlready2(15, host, 0));

  Links[2].Rec->StoreIsDisconnected(true);
  EXPECT_TRUE(IsAppTypeConnected(20));
  EXPECT_EQ(GetLinksByAppType(20).size(), 1u);
  EXPECT_EQ(GetLinksByAcCode(20).at(0), Links[2].Rec);
  EXPECT_FALSE(IsAppInListAlready2(20, host, 0));
  EXPECT_EQ(CountConnectClient(), 2);
  Links[2].Rec->StoreIsDisconnected(false);
  Set(0, 4, lcsUserRegistered);
  Set(1, 15, lcsConEstablished);
  Links[1].Rec->StoreIsDisconnected(true);
  EXPECT_EQ(CountConnectClient(), 1) << "a registered workstation short of established does not count";
  KrnRunning.store(false);
  EXPECT_EQ(CountConnectClient(), 0);
  EXPECT_FALSE(GetLinkByLinkId(9, link));
  KrnRunning.store(true);
}

TEST_F(LinkQueriesTest, ClientNamesAndPacketVersions) {
  Open(4);
  for (std::size_t i = 0; i < 4; ++i) Set(i, 27, lcsConEstablished);
  Links[0].Rec->SetoperatorName("web");
  EXPECT_EQ(GetLinksByClientName(27, "web"), (std::vector<std::uint64_t>{Links[0].Link}));
  EXPECT_TRUE(GetLinksByClientName(27, "").empty());
  const std::uint8_t versions[] = {2, 0, 2, 3};
  for (std::size_t i = 0; i < 4; ++i)
    HandlerAt(i).SetVermap(std::make_shared<const TVersionMapData>(TVersionMapData{{5, versions[i]}}));
  EXPECT_EQ(GetClientPktVersion(Links[3].Link, 5), 3);
  EXPECT_EQ(GetClientPktVersion(Links[3].Link, 6), 0);
  // Registry order decides the order of the links in an entry.
  std::vector<std::uint64_t> two;
  for (const TLinkInfo& R : testing::ListedLinks())
    if (R.link == Links[0].Link || R.link == Links[2].Link) two.push_back(std::uint64_t{R.link});
  Links[3].Rec->StoreConnState(lcsAppRegistered);
  const TClientPktArr pkts = GetClientPktByAcCode(27, 5);
  ASSERT_EQ(pkts.size(), 1u);
  EXPECT_EQ(pkts[0].version, 2);
  EXPECT_EQ(pkts[0].Link, two);
  const TClientPktArr none = GetClientPktByAcCode(27, 5, [](TCorraNetServerMsgHandler&) { return false; });
  EXPECT_TRUE(none.empty());
}

TEST(ExecutorMerge, SameExecutorMergesItsUsersAndTheRoomIsKept) {
  TExecOnlineArr result;
  std::set<std::int32_t> users;
  EXPECT_EQ(MergeExecOnline(result, {{5, {{1, 1}}}}, 10, users), 0);
  EXPECT_EQ(MergeExecOnline(result, {{5, {{1, 4}, {3, 2}}}, {2, {{0, 8}}}}, 10, users), 0);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].idExec, 2);
  EXPECT_EQ(result[1].idExec, 5);
  ASSERT_EQ(result[1].users.size(), 2u);
  EXPECT_EQ(result[1].users[0].id, 1);
  EXPECT_EQ(result[1].users[0].mask, 5);
  EXPECT_EQ(result[1].users[1].id, 3);
  EXPECT_EQ(result[1].users[1].mask, 2);
  EXPECT_EQ(users, (std::set<std::int32_t>{1, 3}));
  // Room for two executors: a third is left out, a known one still merges.
  EXPECT_EQ(MergeExecOnline(result, {{9, {{4, 4}}}, {2, {{6, 1}}}}, 2, users), 1);
  EXPECT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].users.size(), 2u);
}

TEST_F(LinkQueriesTest, ReactionQueriesTakeOnlyLiveEstablishedHandlers) {
  Open(3);
  Set(0, 27, lcsConEstablished);
  Set(1, 18, lcsInitial);
  Set(2, 27, lcsAppRegistered);
  ASSERT_TRUE(HandlerAt(0).SetConnReact({{5, {{1, 1}}}}));
  ASSERT_TRUE(HandlerAt(1).SetConnReact({{5, {{1, 4}, {3, 2}}}}));
  Tabc users{42};
  EXPECT_TRUE(GetArrActiveReactByClientsKernel(0, users).empty());
  EXPECT_TRUE(users.empty());
  EXPECT_EQ(ReduceLinkHasActiveReact(Links[0].Link, {9, 5, 2}), (Tabc{5}));
  EXPECT_TRUE(ReduceLinkHasActiveReact(Links[1].Link, {5}).empty()) << "not established";
  std::vector<std::uint64_t> visited;
  ForEachLinkHasActiveReactByExec(5, [&](TLinkInfo* R) {
    visited.push_back(std::uint64_t{R->link});
    return true;
  });
  EXPECT_EQ(visited, (std::vector<std::uint64_t>{Links[0].Link})) << "the mobile web link is not established";
  visited.clear();
  ForEachLinkReactActive(27, [&](TLinkInfo* R) {
    visited.push_back(std::uint64_t{R->link});
    return false;
  });
  EXPECT_EQ(visited.size(), 1u);
}

}  // namespace
}  // namespace qardoa::krn
