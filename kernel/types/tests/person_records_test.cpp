#include "kernel/types/person_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qardoa::krn {
namespace {

TEST(PersonRecords, SizesAndTextProperties) {
  EXPECT_EQ(sizeof(TKrnPersonInfo), 792u);
  EXPECT_EQ(sizeof(TKrnCardInfo2), 16894u);
  EXPECT_EQ(sizeof(TKrnCarRec), 812u);
  auto person = std::make_unique<TKrnPersonInfo>();
  person->SetName3(std::string(120, 'n'));
  EXPECT_EQ(person->Name3(), std::string(100, 'n'));
  person->SetName1(std::string(60, 'a'));
  EXPECT_EQ(person->Name1(), std::string(50, 'a'));
  person->SetWORKPLACE("Склад №3");
  EXPECT_EQ(person->WORKPLACE(), "Склад №3");
  EXPECT_EQ(person->keys.size(), kPersonKeySlots);

  auto car = std::make_unique<TKrnCarRec>();
  car->SetYEAR("201999");
  EXPECT_EQ(car->YEAR(), "2019");
  car->SetSTATE_NUM("А123ВС77");
  EXPECT_EQ(car->STATE_NUM(), "А123ВС77");
  car->SetADD_INFO("x");
  EXPECT_EQ(car->fADD_INFO.Get(), "x");
}

}  // namespace
}  // namespace qardoa::krn
