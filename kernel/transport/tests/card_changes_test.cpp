// Customer cards, phones, contracts and customer groups in the card cache.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/transport/card_changes.h"
#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::CallsOf;
using testing::ChangeKindsTest;

class CardChangesTest : public ChangeKindsTest {
 protected:
  void Phone(std::int32_t Id, std::int32_t Owner) {
    TKrnPhoneRec p{};
    p.ID_PHONE = Id;
    p.ID_OWNER = Owner;
    p.OWNER_TYPE = 1;
    p.SetPhone("8900000000" + std::to_string(Id));
    ASSERT_TRUE(krnPhonesCache.load()->AddPhone(p));
  }
};

// The card document is built only for a client the change names.
TEST_F(CardChangesTest, CardUpdateSendsTheCardOnlyToTheClientItNames) {
  TKrnCustRec card{};
  card.ID_CUST = 12;
  ASSERT_TRUE(kcusts.load()->AddCust(card, "test"));
  TakePendingCalls();
  // The document of a cached card reads the card's long texts.
  Change(3, 8, "<ID_CUST>12</ID_CUST><ID_CUST>13</ID_CUST>");
  EXPECT_TRUE(CallsOf(TakePendingCalls(), "xGetAnothercustBlobFields").empty());
  Change(3, 8, "<INFO_CLIENT><CLIENT_CUST_ID>12</CLIENT_CUST_ID><CLIENT_LINK>5</CLIENT_LINK></INFO_CLIENT>"
               "<ID_CUST>12</ID_CUST>");
  EXPECT_THAT(CallsOf(TakePendingCalls(), "xGetAnothercustBlobFields"), ElementsAre("12"));
}

// Three phones of card 12 deleted in one list: one card update naming the card once.
TEST_F(CardChangesTest, PhoneMassDeletePushesOneCardUpdate) {
  for (const int id : {1, 2, 3}) Phone(id, 12);
  Phone(4, 13);
  Change(12, 7, "<PHONE_REC><ID_PHONE>1</ID_PHONE></PHONE_REC><PHONE_REC><ID_PHONE>2</ID_PHONE></PHONE_REC>"
                "<PHONE_REC><ID_PHONE>3</ID_PHONE></PHONE_REC>");
  ASSERT_EQ(Applier->Pushed.size(), 1u);
  EXPECT_EQ(Applier->Pushed[0].objCode, 3);
  EXPECT_EQ(Applier->Pushed[0].actCode, 8);
  EXPECT_EQ(Applier->Pushed[0].XML_descr, "<ID_CUST>12</ID_CUST>");
  EXPECT_EQ(Applier->Pushed[0].link, 0u);
  EXPECT_THAT(CallsOf(TakePendingCalls(), "WardexNotyCustsModify"), ElementsAre("12|KrnUpdateHandler"));
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(1), nullptr);
  EXPECT_NE(krnPhonesCache.load()->Get_PhoneByID(4), nullptr);
}

TEST_F(CardChangesTest, PhoneDeleteByOwnerAndType) {
  for (const int id : {1, 2}) Phone(id, 12);
  Phone(3, 13);
  Change(12, 6, "<ID_PHONE>-1</ID_PHONE><ID_OWNER>12</ID_OWNER><OWNER_TYPE>1</OWNER_TYPE><PHONE_TYPE>-1</PHONE_TYPE>");
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(1), nullptr);
  EXPECT_EQ(krnPhonesCache.load()->Get_PhoneByID(2), nullptr);
  EXPECT_NE(krnPhonesCache.load()->Get_PhoneByID(3), nullptr);
}

TEST_F(CardChangesTest, ContractUpdateAppliesOnlyTheFirstElement) {
  Change(13, 8, "<DOG><ID_DOG>5</ID_DOG><DOG_NUM>50</DOG_NUM><STR_DOG_NUM>Д-5</STR_DOG_NUM></DOG>"
                "<DOG><ID_DOG>6</ID_DOG><DOG_NUM>60</DOG_NUM></DOG>");
  TKrnDogRec dog{};
  ASSERT_TRUE(kcusts.load()->Get_Dog(5, dog));
  EXPECT_EQ(dog.DOGNUM, 50);
  EXPECT_EQ(dog.GetSTRDOGNUM(), "Д-5");
  EXPECT_FALSE(kcusts.load()->Get_Dog(6, dog));
  Change(13, 6, "<DOG><ID_DOG>5</ID_DOG></DOG>");
  EXPECT_FALSE(kcusts.load()->Get_Dog(5, dog));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "WardexNotyContractsModify"), ElementsAre("5|KrnUpdateHandler"));
}

// Card 12 moved from group 3 to group 4: it is a member of group 4 only.
TEST_F(CardChangesTest, GroupMassUpdateMovesACard) {
  TkrnCustsCh& custs = *kcusts.load();
  ASSERT_TRUE(custs.Add_SCG(3, -1, "Три", "test"));
  ASSERT_TRUE(custs.Add_SCG(4, -1, "Четыре", "test"));
  ASSERT_TRUE(custs.Add_SCG_Member(3, 12, "test"));
  Change(21, 9, "<SCG><ID_GROUP>4</ID_GROUP><ID_CUST>12</ID_CUST></SCG>");
  TKrnSoftCustGroupMemberTableRec member{};
  ASSERT_TRUE(custs.Get_SCGM_ById(12, member, "test"));
  EXPECT_EQ(member.ID_GROUP, 4);
  EXPECT_FALSE(custs.Del_SCG_Member(3, 12, "test"));
}

TEST_F(CardChangesTest, GroupNoticeLayout) {
  TKrnSCGNotice n{};
  n.Kind = 6;
  n.ID_GROUP = 3;
  n.ID_BASECUST = -1;
  n.ID_CUST = 12;
  n.SetLabel("Три");
  const auto* b = reinterpret_cast<const std::uint8_t*>(&n);
  EXPECT_EQ(b[0], 6);
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(b[8], 0xFF);
  EXPECT_EQ(b[12], 12);
  EXPECT_EQ(b[16], 3);
  EXPECT_EQ(b[17], 0xD2);  // "Т" in the kernel's code page
}

}  // namespace
}  // namespace qardoa::krn
