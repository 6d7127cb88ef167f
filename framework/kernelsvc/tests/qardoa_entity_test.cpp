#include "framework/kernelsvc/qardoa_entity.h"

#include <gtest/gtest.h>

#include <vector>

namespace qardoa {
namespace {

TEST(QardoaEntityTest, ObjectAndActionTexts) {
  EXPECT_EQ(QardoObjToStr(qrdObjSystem), "System");
  EXPECT_EQ(QardoObjToStr(qrdObjXo), "Xo");
  EXPECT_EQ(QardoObjToStr(41), "SetRetrList");
  EXPECT_EQ(QardoObjToStr(42), "SetRetrList");
  EXPECT_EQ(QardoObjToStr(48), "TimerTask");
  EXPECT_EQ(QardoObjToStr(25), "Unknown#25");
  EXPECT_EQ(QardoObjToStr(49), "Unknown#49");
  EXPECT_EQ(QardoObjToStr(0), "Unknown#0");
  EXPECT_EQ(QardoActToStr(qrdActMassUpd), "MassUpd");
  EXPECT_EQ(QardoActToStr(16), "GetBlockId");
  EXPECT_EQ(QardoActToStr(14), "Unknown#14");
}

TEST(QardoaEntityTest, DictionaryVocabulary) {
  EXPECT_EQ(HDictSortField::ToString(dsfNone), "");
  EXPECT_EQ(HDictSortField::ToString(dsfLabelDesc), "LABEL desc");
  EXPECT_EQ(HDictSortField::ToString(dsfNcnAsc), "NCN asc");

  std::int8_t value = HOtherFieldsCust::InitValue;
  EXPECT_TRUE(HOtherFieldsCust::GetNext(value));
  EXPECT_EQ(value, 11);
  value = 15;
  EXPECT_FALSE(HOtherFieldsCust::GetNext(value));
  EXPECT_EQ(value, 15);
  EXPECT_EQ(HOtherFieldsCust::AllNumber(), (std::vector<std::int8_t>{11, 12, 13, 14, 15}));
  EXPECT_EQ(HOtherFieldsCust::ClientName(11), "other1");
  EXPECT_EQ(HOtherFieldsCust::ClientName(15), "other5");
  EXPECT_EQ(HOtherFieldsCust::ClientName(10), "");

  EXPECT_EQ(HTzWeekDays::DbMask(1), 32);
  EXPECT_EQ(HTzWeekDays::DbMask(7), 64);
  EXPECT_EQ(HTzWeekDays::DbMask(8), 0);
  EXPECT_EQ(HTzWeekDays::ServerMask(8), 128);
  EXPECT_EQ(HTzWeekDays::ServerMask(9), 256);
  EXPECT_EQ(HTzWeekDays::ServerMask(10), 0);
  EXPECT_EQ(HTzWeekDays::ClientValue(3), "Среда");
  EXPECT_EQ(HTzWeekDays::ClientValue(9), "Праздник 2");
  EXPECT_EQ(HTzWeekDays::ClientValue(0), "");
}

TEST(QardoaEntityTest, DictTableByCode) {
  struct TCase {
    std::int32_t Code;
    const char* Table;
  };
  for (const TCase c : {TCase{135, "HOLIDAYS"}, TCase{136, "OBJECTS"}, TCase{139, "OBJECTS"},
                        TCase{209, "OBJECTS"}, TCase{361, "OBJECTS"}, TCase{204, "LABELS"},
                        TCase{269, "LABELS"}, TCase{287, "LABELS"}, TCase{401, "LABELS"}})
    EXPECT_EQ(DictTableByCode(c.Code), c.Table) << c.Code;
  for (std::int32_t code : {134, 140, 288, 402}) {
    try {
      DictTableByCode(code);
      ADD_FAILURE() << code;
    } catch (const EDictNotFoundException& e) {
      EXPECT_EQ(e.what(), std::to_string(code));
    }
  }
}

TEST(QardoaEntityTest, IntPairToStr) {
  EXPECT_EQ(IntPairToStr(5, -1), "5");
  EXPECT_EQ(IntPairToStr(5, 12), "5.12");
  EXPECT_EQ(IntPairToStr(-1, 3), "");
  EXPECT_EQ(IntPairToStr(0, 0), "0.0");
}

}  // namespace
}  // namespace qardoa
