// What the change kinds tell the clients on real links: change notices by application
// code, the profile change to an operator's links and the customer-group notices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/custcache/customer_cache.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/tests/change_kinds_fixture.h"
#include "kernel/transport/tests/many_links_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ManyLinksTest;
using testing::TArrivalLine;

class ChangeNoticesTest : public ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    InitKrnCache(16);
    InitKrnCustsCache(16, 1);
  }
  void TearDown() override {
    DoneKrnCustsCache();
    DoneKrnCache();
    ManyLinksTest::TearDown();
  }
  std::int32_t Change(std::int32_t Obj, std::int32_t Act, const std::string& Text, std::uint64_t Link = 0) {
    return DoUpdateQardoObject(Applier, Obj, Act, Text, Link, 0, &Dm);
  }
  // The codes each link got.
  std::vector<std::int32_t> Codes(const std::map<std::int32_t, std::vector<TArrivalLine>>& Got, std::int32_t Peer) {
    std::vector<std::int32_t> codes;
    const auto found = Got.find(Peer);
    if (found != Got.end())
      for (const TArrivalLine& a : found->second) codes.push_back(a.Code);
    return codes;
  }

  TDM_44 Dm{"", "", "", "test"};
  // The applier's own module is never connected here: the kinds under test use none.
  testing::TRecordingApplier Applier{Dm, nullptr,
                                     [](void*, const std::string& Db, const std::string& User,
                                        const std::string& Pswd, const std::string& Name) {
                                       return std::make_unique<TDM_44>(Db, User, Pswd, Name);
                                     }};
};

// A time-zone change goes to the archive servers but the one that sent it, and always to
// the mobile-object workstations.
TEST_F(ChangeNoticesTest, TimeZoneChangeNotifiesArchiveServersButTheSenderAndMobileWorkstations) {
  Open(4);
  Set(0, 19, lcsConEstablished);
  Set(1, 19, lcsConEstablished);
  Set(2, 12, lcsConEstablished);
  Set(3, 4, lcsConEstablished);
  Change(8, 8, "<ID_TZ>60</ID_TZ>", Links[0].Link);
  const auto got = Arrivals();
  EXPECT_THAT(Codes(got, 0), IsEmpty());
  EXPECT_THAT(Codes(got, 1), ElementsAre(801));
  EXPECT_THAT(Codes(got, 2), ElementsAre(801));
  EXPECT_THAT(Codes(got, 3), IsEmpty());
}

// A deleted link is announced to the workstations once per link id of the message.
TEST_F(ChangeNoticesTest, LinkDeleteNoticeOncePerLinkId) {
  Open(2);
  Set(0, 4, lcsConEstablished);
  Set(1, 7, lcsConEstablished);
  Change(10, 7, "<ID>31</ID><ID>32</ID>");
  const auto got = Arrivals();
  EXPECT_THAT(Codes(got, 0), ElementsAre(801, 801));
  EXPECT_THAT(Codes(got, 1), IsEmpty());
}

// The profile change reaches the operator's own links only; without a code-18 client no
// web-user notice is built.
TEST_F(ChangeNoticesTest, ProfileChangeGoesToTheOperatorsLinks) {
  Open(2);
  Set(0, 4, lcsConEstablished, 3);
  Set(1, 4, lcsConEstablished, 5);
  TakePendingCalls();
  Change(15, 8, "<ID>3</ID><ID>x</ID>");
  const auto got = Arrivals();
  EXPECT_THAT(Codes(got, 0), ElementsAre(36));
  EXPECT_THAT(Codes(got, 1), IsEmpty());
  EXPECT_TRUE(testing::CallsOf(TakePendingCalls(), "GetMpoWebUserList").empty());
}

// Card 12 moved from group 3 to group 4: a kind-6 notice for group 3, then kind 5 for 4.
TEST_F(ChangeNoticesTest, GroupMoveNoticesLeaveThenJoin) {
  TkrnCustsCh& custs = *kcusts.load();
  ASSERT_TRUE(custs.Add_SCG(3, -1, "Три", "test"));
  ASSERT_TRUE(custs.Add_SCG(4, -1, "Четыре", "test"));
  ASSERT_TRUE(custs.Add_SCG_Member(3, 12, "test"));
  Open(1);
  Set(0, 24, lcsConEstablished);
  Change(21, 9, "<SCG><ID_GROUP>4</ID_GROUP><ID_CUST>12</ID_CUST></SCG>");
  const auto got = Arrivals();
  ASSERT_EQ(got.count(0), 1u);
  std::vector<TArrivalLine> a = got.at(0);
  for (TArrivalLine& l : a)
    for (char& ch : l.Hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_EQ(a.size(), 2u);
  // Header of 6 bytes, then kind, group and base card, card (32-bit LE each).
  EXPECT_EQ(a[0].Code, 1375);
  EXPECT_EQ(a[0].Hex.substr(12, 8), "06000000");
  EXPECT_EQ(a[0].Hex.substr(20, 8), "03000000");
  EXPECT_EQ(a[0].Hex.substr(36, 8), "0C000000");
  EXPECT_EQ(a[1].Hex.substr(12, 8), "05000000");
  EXPECT_EQ(a[1].Hex.substr(20, 8), "04000000");
  EXPECT_EQ(a[1].Hex.substr(36, 8), "0C000000");
}

}  // namespace
}  // namespace qardoa::krn
