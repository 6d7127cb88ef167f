// The dispatch of change messages: which kinds and actions run, compressed item lists, the
// result of a mass change and the where-texts of abandoned messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ChangeKindsTest;
using testing::Compressed;

class ChangeDispatchTest : public ChangeKindsTest {
 protected:
  void Person(std::int32_t Id) {
    TKrnPersonInfo p{};
    p.Id_Person = Id;
    ASSERT_TRUE(kpersons.load()->AddPerson(p));
  }
  bool HasPerson(std::int32_t Id) { return kpersons.load()->Get_PersonByIdSafe(Id) != nullptr; }
};

TEST_F(ChangeDispatchTest, UnlistedKindsAndActionsDoNothing) {
  TKrnPersonKey key{};
  key.Id_Key = 7;
  key.Id_Person = 3;
  ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
  struct TCase {
    std::int32_t Obj;
    std::int32_t Act;
  };
  for (const TCase c : {TCase{5, 8}, TCase{16, 4}, TCase{99, 7}, TCase{-1, 8}, TCase{1, 2}}) {
    SCOPED_TRACE(std::to_string(c.Obj) + "/" + std::to_string(c.Act));
    EXPECT_EQ(Change(c.Obj, c.Act, "<ID>7</ID><ID_KEY>7</ID_KEY><KEY><ID_KEY>7</ID_KEY></KEY>"), -1);
  }
  TKrnPersonKey still{};
  EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(7, still));
  EXPECT_TRUE(TakePendingCalls().empty());
  EXPECT_TRUE(TakeKeyZoneUploadCalls().empty());
}

// A list given as CMP_STR applies exactly as the same list given plainly.
TEST_F(ChangeDispatchTest, CompressedListAppliesLikeThePlainOne) {
  const std::string items = "<XO><ID_XO>5</ID_XO></XO><XO><ID_XO>6</ID_XO></XO>";
  for (const std::string& text : {items, "<CMP_STR>" + Compressed(items) + "</CMP_STR>"}) {
    for (const std::int32_t id : {4, 5, 6}) Person(id);
    Change(4, 7, text);
    EXPECT_TRUE(HasPerson(4));
    EXPECT_FALSE(HasPerson(5));
    EXPECT_FALSE(HasPerson(6));
  }
}

// A damaged list, or one that claims more than the limit, is logged with its where-text and
// the message goes on with its own text.
TEST_F(ChangeDispatchTest, CompressedListThatDoesNotInflateLeavesTheText) {
  const std::string big = "<KEY><ID_KEY>8</ID_KEY></KEY>" + std::string(300, ' ');
  struct TCase {
    const char* Name;
    std::string Value;
    std::uint32_t Limit;
  };
  const TCase cases[] = {{"damaged", "abcdefgh", 64u << 20}, {"over the limit", Compressed(big), 100}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetChangeListInflateLimit(c.Limit);
    TKrnPersonKey key{};
    key.Id_Key = 8;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
    Change(5, 7, "<CMP_STR>" + c.Value + "</CMP_STR>");
    EXPECT_THAT(ErrLog(), HasSubstr("TKrnUpdateHandler.DoUpdateQardoObject qrdObjKey qrdActMassDel CMP_STR"));
    TKrnPersonKey still{};
    EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(8, still));
  }
  // Within the limit the same list applies.
  SetChangeListInflateLimit(1000);
  Change(5, 7, "<CMP_STR>" + Compressed(big) + "</CMP_STR>");
  TKrnPersonKey gone{};
  EXPECT_FALSE(krnPersonsKeysCache.load()->Get_KeyById2(8, gone));
}

TEST_F(ChangeDispatchTest, MassChangeWithNothingToReinitialiseGivesMinusOne) {
  Node(10, 0, 152, 0);
  Node(11, 10, 157, 5);
  Node(12, 10, 157, 5);
  EXPECT_EQ(Change(1, 7, "<ID>11</ID><ID>12</ID>"), -1);
  EXPECT_FALSE(Cached(11));
  EXPECT_FALSE(Cached(12));
  // Below a 172/9 branch every device asks for it: the last one is the result.
  Node(20, 0, 172, 9);
  Node(21, 20, 157, 5);
  Node(22, 20, 157, 5);
  EXPECT_EQ(Change(1, 7, "<ID>21</ID><ID>22</ID>"), 22);
}

TEST_F(ChangeDispatchTest, NonNumericIdAbandonsTheMessageUnderItsWhereText) {
  Node(30, 0, 157, 5);
  EXPECT_EQ(Change(1, 7, "<ID>30</ID><ID>x</ID><ID>31</ID>"), -1);
  EXPECT_THAT(ErrLog(), HasSubstr(" --> TKrnUpdateHandler.Execute.crrXMLDEV_DELETE"));
  EXPECT_FALSE(Cached(30));
  EXPECT_EQ(Change(18, 8, "<ID>zone</ID>"), -1);
  EXPECT_THAT(ErrLog(), HasSubstr(" --> TKrnUpdateHandler.Execute.crrXMLDEV_ADD"));
  EXPECT_EQ(Change(1, 6, "<ID>y</ID>"), -1);
  EXPECT_THAT(ErrLog(), Not(HasSubstr("crrXMLDEV_MODIFY")));
}

}  // namespace
}  // namespace qardoa::krn
