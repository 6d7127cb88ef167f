// The operator rights model over the real object and customer caches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/requests/rights_model.h"

namespace qardoa::krn {
namespace {

using testing::Node;

// A tree 10 > 11 > 12, a reader 20 (173) and a camera 21 (178); card 300 (range 50) is bound
// to object 12, card 301 (range 51) to no object.
class RightsModelTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    AddAll({Node(10), Node(11).Par(10), Node(12).Par(11).Cust(300), Node(20).Par(10).Type(173),
            Node(21).Par(10).Type(178)});
    kc.store(cache.get());
    custs = std::make_unique<TkrnCustsCh>();
    for (const auto& [id, range] : {std::pair{300, 50}, std::pair{301, 51}}) {
      TKrnCustRec card{};
      card.ID_CUST = id;
      card.RangeId = range;
      ASSERT_TRUE(custs->AddCust(card, "t"));
    }
    kcusts.store(custs.get());
  }
  void TearDown() override {
    kcusts.store(nullptr);
    kc.store(nullptr);
  }
  static std::string Rights(const std::string& Program4) {
    return "<OPERATOR ID=\"5\"><PROGRAM ID=\"4\" RUN=\"1\"><ACTIONS><ALL_CUSTS><ID>301</ID></ALL_CUSTS></ACTIONS>" + Program4 +
           "</PROGRAM></OPERATOR>";
  }

  std::unique_ptr<TkrnCustsCh> custs;
  TRightUsers rights;
};

TEST_F(RightsModelTest, ChecksOneTable) {
  struct TRow {
    const char* Program4;
    std::int32_t User, App, Obj, Cust;
    std::uint8_t Op;
    bool Granted;
  };
  const TRow rows[] = {
      // Unknown user, a program that is not modelled, nothing to look at.
      {"<RANGES><ID>50</ID></RANGES>", 6, 4, -1, 300, 1, false},
      {"<RANGES><ID>50</ID></RANGES>", 5, 12, -1, 300, 1, false},
      {"<RANGES><ID>50</ID></RANGES>", 5, 29, -1, 300, 1, false},
      {"", 5, 4, 0, 0, 1, true},
      {"<RANGES><ID>50</ID></RANGES>", 5, 4, -1, 300, 1, true},
      {"<RANGES><ID>50</ID></RANGES>", 5, 4, -1, 301, 1, false},
      // ACTIONS is no right: the card list inside it grants nothing.
      {"", 5, 4, -1, 301, 1, false},
      // A view item on 10 covers its descendants; an ancestor's item decides over the object's.
      {"<SOME_DEVICES><ID view=\"1\">10</ID></SOME_DEVICES>", 5, 4, 12, 0, 1, true},
      {"<SOME_DEVICES><ID view=\"1\">10</ID><ID edit=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, false},
      {"<SOME_DEVICES><ID edit=\"1\">10</ID><ID view=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, true},
      // Masks: view 1, edit 3, control 5.
      {"<SOME_DEVICES><ID edit=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 1, true},
      {"<SOME_DEVICES><ID edit=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 4, false},
      {"<SOME_DEVICES><ID control=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 4, true},
      {"<SOME_DEVICES><ID control=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, false},
      {"<SOME_DEVICES><ID view=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 3, false},
      {"<SOME_DEVICES><ID view=\" 1 \">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 1, true},
      {"<SOME_DEVICES><ID VIEW=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 1, true},
      // Items without a mask or a number are skipped: the empty right then looks at no object
      // and nothing else is looked at either.
      {"<SOME_DEVICES><ID view=\"0\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, true},
      {"<SOME_DEVICES><ID>12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, true},
      {"<SOME_DEVICES><ID view=\"1\">x12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, true},
      {"<SOME_DEVICES><ID view=\"1\">11</ID><ID view=\"1\">x12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, false},
      // The later item of one id counts.
      {"<SOME_DEVICES><ID view=\"1\">12</ID><ID edit=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, true},
      {"<SOME_DEVICES><ID edit=\"1\">12</ID><ID view=\"1\">12</ID></SOME_DEVICES>", 5, 4, 12, 0, 2, false},
      // The card's object is looked at, even by an empty device right.
      {"<SOME_DEVICES><ID view=\"1\">11</ID></SOME_DEVICES>", 5, 4, -1, 300, 1, true},
      {"<SOME_DEVICES></SOME_DEVICES>", 5, 4, -1, 300, 1, false},
      {"<SOME_DEVICES></SOME_DEVICES>", 5, 4, -1, 301, 1, false},
      // Cards, readers and cameras.
      {"<ALL_CUSTS><ID>301</ID></ALL_CUSTS>", 5, 4, -1, 301, 1, true},
      {"<CUSTS><ID>301</ID></CUSTS>", 5, 24, -1, 301, 1, false},
      {"<READERS><ID>20</ID></READERS>", 5, 4, 20, 0, 1, true},
      {"<READERS><ID>21</ID></READERS>", 5, 4, 21, 0, 1, false},
      {"<VIDEOCAM><ID>21</ID></VIDEOCAM>", 5, 4, 21, 0, 1, true},
      {"<VIDEOCAM><ID>20</ID></VIDEOCAM>", 5, 4, 20, 0, 1, false},
  };
  for (const TRow& row : rows) {
    ASSERT_TRUE(rights.AddOrSetUser(5, 0, Rights(row.Program4)));
    EXPECT_EQ(rights.CheckRight(row.User, row.App, row.Obj, row.Cust, row.Op), row.Granted)
        << row.Program4 << " user " << row.User << " app " << row.App << " obj " << row.Obj << " cust " << row.Cust
        << " op " << int{row.Op};
  }
}

TEST_F(RightsModelTest, ReaderAndCameraRightsLookOnlyAtTheirTypes) {
  ASSERT_TRUE(rights.AddOrSetUser(5, 0, Rights("<READERS><ID>30</ID></READERS><VIDEOCAM><ID>31</ID></VIDEOCAM>")));
  // The reader right looks at the reader (refused), the camera right at the camera.
  EXPECT_FALSE(rights.CheckRight(5, 4, 20, 0, 1));
  EXPECT_FALSE(rights.CheckRight(5, 4, 21, 0, 1));
  // Object 11 is neither: nothing looked at, granted.
  EXPECT_TRUE(rights.CheckRight(5, 4, 11, 0, 1));
  // By card only, without looking up the card's object.
  ASSERT_TRUE(rights.AddOrSetUser(5, 0, Rights("<SOME_DEVICES><ID view=\"1\">11</ID></SOME_DEVICES>")));
  EXPECT_FALSE(rights.CheckRightByCustId(5, 4, 301, 1));
  EXPECT_TRUE(rights.CheckRightByCustId(5, 4, 300, 1));
}

TEST_F(RightsModelTest, MemberSetsItsGroupAndKeepsItAfterTheGroupGoes) {
  ASSERT_TRUE(rights.AddOrSetUser(5, 7, Rights("<RANGES><ID>50</ID></RANGES>")));
  const std::string stored = rights.GetGroupXmlRight(7);
  EXPECT_NE(stored.find("<OPERATOR ID=\"7\">"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("ID=\"5\""), std::string::npos);
  ASSERT_TRUE(rights.AddOrSetUser(8, 7, rights.GetGroupXmlRight(7)));
  EXPECT_TRUE(rights.CheckRight(8, 4, -1, 300, 1));
  rights.DelGroup(7);
  EXPECT_FALSE(rights.ExistsGroup(7));
  EXPECT_TRUE(rights.ExistsUser(5));
  EXPECT_TRUE(rights.CheckRight(5, 4, -1, 300, 1));
  const std::string dump = rights.GetInfoObj();
  EXPECT_EQ(dump,
            "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><INFO><GROUPS count=\"0\"/>"
            "<USERS count=\"2\"><USER id=\"5\"><VIEW_GROUP id=\"7\"/></USER><USER id=\"8\"><VIEW_GROUP "
            "id=\"7\"/></USER></USERS></INFO>");
  // Moving out of the group gives the user an entry of its own.
  ASSERT_TRUE(rights.AddOrSetUser(5, 0, Rights("<RANGES><ID>51</ID><ID>52</ID></RANGES>")));
  EXPECT_FALSE(rights.CheckRight(5, 4, -1, 300, 1));
  EXPECT_TRUE(rights.CheckRight(8, 4, -1, 300, 1));
  const std::string own = rights.GetInfoObj();
  EXPECT_NE(own.find("<USER id=\"5\"><PROGRAMS count=\"3\"><PROGRAM name="), std::string::npos) << own;
  EXPECT_NE(own.find("<RIGHTS count=\"6\"><RIGHT name=\"RANGES\">2</RIGHT><RIGHT name=\"SOME_DEVICES\">0</RIGHT>"),
            std::string::npos)
      << own;
  rights.Clear();
  EXPECT_FALSE(rights.ExistsUser(8));
  EXPECT_FALSE(rights.CheckRight(8, 4, -1, 300, 1));
}

TEST_F(RightsModelTest, UserNameRecords) {
  EXPECT_TRUE(rights.AddOrSetUserInfo(5, "Иванов И.И.", "ivanov"));
  EXPECT_FALSE(rights.AddOrSetUserInfo(5, "Иванов И.И.", "ivanov"));
  EXPECT_TRUE(rights.AddOrSetUserInfo(5, "Иванов И.И.", "ivanov2"));
  rights.DelUserInfo(5);
  TQardoUserInfoWithId info;
  ASSERT_TRUE(rights.GetUserInfo(5, info));
  EXPECT_EQ(info.id, 5);
  EXPECT_EQ(info.info.GetLogin(), "ivanov2");
  EXPECT_EQ(info.info.GetFio(), "Иванов И.И.");
  EXPECT_TRUE(info.info.isDel);
  EXPECT_FALSE(rights.GetUserInfo(6, info));
}

TEST(RightsModelBare, NoCachesGrantOnlyWhatNeedsNoLookup) {
  TRightUsers rights;
  ASSERT_TRUE(rights.AddOrSetUser(5, 0, "<PROGRAM ID=\"25\"><ALL_CUSTS><ID>3</ID></ALL_CUSTS></PROGRAM>"));
  EXPECT_TRUE(rights.CheckRight(5, 25, -1, 3, 1));
  EXPECT_FALSE(rights.CheckRight(5, 25, -1, 4, 1));
  EXPECT_FALSE(rights.CheckRight(5, 4, -1, 4, 1));
}

}  // namespace
}  // namespace qardoa::krn
