#include "kernel/globals/rights_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

const std::string kBlock12 = R"(<PROGRAM ID="12"><CARS><ID>3</ID></CARS></PROGRAM>)";
const std::string kBlock18 = R"(<PROGRAM ID="18"><MAP_OBJECTS><ID>5</ID></MAP_OBJECTS></PROGRAM>)";

TEST(RightsXml, AddCreatesOrExtendsTheMapList) {
  std::string rights = "<RIGHTS>" + kBlock12 + kBlock18 + "</RIGHTS>";
  EXPECT_TRUE(addRight4MapObject(rights, 7));
  EXPECT_EQ(rights,
            R"(<RIGHTS><PROGRAM ID="12"><CARS><ID>3</ID></CARS><MAP_OBJECTS><ID>7</ID></MAP_OBJECTS></PROGRAM>)"
            R"(<PROGRAM ID="18"><MAP_OBJECTS><ID>5</ID><ID>7</ID></MAP_OBJECTS></PROGRAM></RIGHTS>)");
  EXPECT_EQ(haveAdditionalRightFor(rights, 12, TAdditionalRightList::MAP_OBJECTS), "<ID>7</ID>");
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::MAP_OBJECTS),
            "<ID>5</ID><ID>7</ID>");
  EXPECT_EQ(haveAdditionalRightFor(rights, 12, TAdditionalRightList::CARS), "<ID>3</ID>");
  // An id already listed is added again.
  EXPECT_TRUE(addRight4MapObject(rights, 7));
  EXPECT_EQ(haveAdditionalRightFor(rights, 12, TAdditionalRightList::MAP_OBJECTS),
            "<ID>7</ID><ID>7</ID>");
}

TEST(RightsXml, WithoutABlockFor18OnlyTwelveChanges) {
  std::string rights = kBlock12 + R"(<PROGRAM ID="1"><MAP_OBJECTS></MAP_OBJECTS></PROGRAM>)";
  EXPECT_FALSE(addRight4MapObject(rights, 7));
  EXPECT_EQ(rights,
            R"(<PROGRAM ID="12"><CARS><ID>3</ID></CARS><MAP_OBJECTS><ID>7</ID></MAP_OBJECTS></PROGRAM>)"
            R"(<PROGRAM ID="1"><MAP_OBJECTS></MAP_OBJECTS></PROGRAM>)");
  std::string empty;
  EXPECT_FALSE(addRight4MapObject(empty, 7));
  EXPECT_EQ(empty, "");
}

TEST(RightsXml, RemoveTakesTheFirstOccurrenceOnly) {
  std::string rights =
      R"(<PROGRAM ID="12"><MAP_OBJECTS><ID>7</ID><ID>9</ID><ID>7</ID></MAP_OBJECTS></PROGRAM>)" + kBlock18;
  EXPECT_TRUE(delRight4MapObject(rights, 7));
  EXPECT_EQ(haveAdditionalRightFor(rights, 12, TAdditionalRightList::MAP_OBJECTS),
            "<ID>9</ID><ID>7</ID>");
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::MAP_OBJECTS), "<ID>5</ID>");
  EXPECT_TRUE(delRight4MapObject(rights, 5));  // only in program 18
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::MAP_OBJECTS), "");
  const std::string before = rights;
  EXPECT_FALSE(delRight4MapObject(rights, 70));
  EXPECT_EQ(rights, before);
}

TEST(RightsXml, AbsentListsAndBlocksGiveEmptyText) {
  const std::string rights = kBlock12 + kBlock18;
  EXPECT_EQ(haveAdditionalRightFor(rights, 12, TAdditionalRightList::ACTIONS), "");
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::CARS), "");
  EXPECT_EQ(haveAdditionalRightFor(rights, 4, TAdditionalRightList::CARS), "");
  EXPECT_EQ(haveAdditionalRightFor("", 12, TAdditionalRightList::CARS), "");
}

TEST(RightsXml, ListStartTagsMatchWhole) {
  std::string rights =
      R"(<PROGRAM ID="18"><MAP_OBJECTSX><ID>5</ID></MAP_OBJECTSX><CARSX>1</CARSX></PROGRAM>)";
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::MAP_OBJECTS), "");
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::CARS), "");
  EXPECT_TRUE(addRight4MapObject(rights, 7));
  EXPECT_EQ(haveAdditionalRightFor(rights, 18, TAdditionalRightList::MAP_OBJECTS), "<ID>7</ID>");
  EXPECT_TRUE(delRight4MapObject(rights, 7));
  EXPECT_EQ(rights,
            R"(<PROGRAM ID="18"><MAP_OBJECTSX><ID>5</ID></MAP_OBJECTSX><CARSX>1</CARSX>)"
            R"(<MAP_OBJECTS></MAP_OBJECTS></PROGRAM>)");
}

TEST(RightsXml, MalformedTextStaysAsItWas) {
  for (const std::string& rights : std::vector<std::string>{
           kBlock12 + R"(<PROGRAM ID="18"><MAP_OBJECTS><ID>5</ID>)",
           kBlock12 + R"(<PROGRAM ID="18"><MAP_OBJECTS><ID>5</ID></PROGRAM>)",
           R"(<PROGRAM ID="12"><MAP_OBJECTS><ID>7</ID></PROGRAM>)" + kBlock18,
           R"(<PROGRAM ID="12")"}) {
    std::string text = rights;
    EXPECT_FALSE(addRight4MapObject(text, 7)) << rights;
    EXPECT_EQ(text, rights);
    EXPECT_FALSE(delRight4MapObject(text, 5)) << rights;
    EXPECT_EQ(text, rights);
  }
  EXPECT_EQ(haveAdditionalRightFor(R"(<PROGRAM ID="12"><ACTIONS><ID>1</ID></PROGRAM>)", 12,
                                   TAdditionalRightList::ACTIONS),
            "");
}

}  // namespace
}  // namespace qardoa::krn
