#include "kernel/custcache/cust_xo_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/equipment_busy.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

TKrnACustsXORec Binding(std::int32_t Cust, std::int32_t Xo, std::int64_t Num, std::int32_t Role) {
  TKrnACustsXORec rec;
  rec.ID_CUST = Cust;
  rec.Id_XO = Xo;
  rec.XO_Number = Num;
  rec.Who_Is_XO = Role;
  return rec;
}

class XoBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    KrnLogXoAndKeys = true;
    std::filesystem::remove(LogFile());
    cache = std::make_unique<TkrnACustsXoCache>(16);
  }
  void TearDown() override {
    cache.reset();
    KrnLogXoAndKeys = false;
  }
  static std::string LogFile() {
    return GetLogFolder("", "") + "logXoKey " + FormatDateTimeWith("yyyy_mm_dd", Now(), KrnFormatSettings) + ".log";
  }
  std::unique_ptr<TkrnACustsXoCache> cache;
};

TEST_F(XoBindings, HoldersOfACardComeOutInHolderOrderWithNumbersAndRoles) {
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 7, 70, 1)));
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 3, 30, 2)));
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 5, 50, 3)));
  ASSERT_TRUE(cache->AddACustsXo(Binding(11, 4, 30, 1)));
  const TArrPers2 xos = cache->Get_XosByIdCust(12);
  ASSERT_EQ(xos.size(), 3u);
  EXPECT_EQ(xos[0].Id_Person, 3);
  EXPECT_EQ(xos[0].XO_NUM, 30);
  EXPECT_EQ(xos[0].WhoIsXO, 2);
  EXPECT_EQ(xos[1].Id_Person, 5);
  EXPECT_EQ(xos[2].Id_Person, 7);
  EXPECT_EQ(xos[2].WhoIsXO, 1);
  EXPECT_TRUE(cache->Get_XosByIdCust(99).empty());
  EXPECT_EQ(cache->Get_IdXoByIdCustAndXoNum(12, 50), 5);
  // Number 30 of card 11 is not card 12's number 30's holder, and number 40 is held by nobody.
  EXPECT_EQ(cache->Get_IdXoByIdCustAndXoNum(11, 30), 4);
  EXPECT_EQ(cache->Get_IdXoByIdCustAndXoNum(12, 40), -1);
  EXPECT_EQ(cache->Get_IdXoByIdCustAndXoNum(11, 70), -1);
}

TEST_F(XoBindings, ReAddReplacesNumberAndRoleAndKeepsTheCount) {
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 7, 1, 1)));
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 7, 300, 4)));
  EXPECT_EQ(cache->Count(), 1);
  EXPECT_EQ(cache->Get_XoNumByCustIdXoId(12, 7), 44);
  EXPECT_EQ(cache->Get_XosByIdCust(12).at(0).WhoIsXO, 4);
  EXPECT_EQ(cache->Get_XoNumByCustIdXoId(12, 8), -1);
}

TEST_F(XoBindings, ARoleOfZeroChangesOnlyTheNumber) {
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 7, 1, 3)));
  EXPECT_TRUE(cache->Set_NewXoNumByIdCustAndIdXo(12, 7, 9, 0));
  EXPECT_EQ(cache->Get_XosByIdCust(12).at(0).XO_NUM, 9);
  EXPECT_EQ(cache->Get_XosByIdCust(12).at(0).WhoIsXO, 3);
  EXPECT_TRUE(cache->Set_NewXoNumByIdCustAndIdXo(12, 7, 9, 5));
  EXPECT_EQ(cache->Get_XosByIdCust(12).at(0).WhoIsXO, 5);
  EXPECT_FALSE(cache->Set_NewXoNumByIdCustAndIdXo(12, 8, 9, 5));
}

TEST_F(XoBindings, RemovalAndPresence) {
  ASSERT_TRUE(cache->AddACustsXo(Binding(12, 7, 1, 3)));
  EXPECT_EQ(cache->Get_ByIdCustAndIdXo(12, 7), 0);
  EXPECT_FALSE(cache->DelACustsXo(12, 8));
  EXPECT_TRUE(cache->DelACustsXo(12, 7));
  EXPECT_EQ(cache->Get_ByIdCustAndIdXo(12, 7), -1);
  EXPECT_EQ(cache->Count(), 0);
}

TEST_F(XoBindings, EveryCallWritesItsLine) {
  cache->AddACustsXo(Binding(12, 7, 1, 3));
  cache->DelACustsXo(12, 8);
  cache->Set_NewXoNumByIdCustAndIdXo(12, 7, 2, 0);
  const std::string log = test::ReadFile(LogFile());
  EXPECT_NE(log.find("Добавление ХО в карточку, idXo=7, idcust=12, результат True"), std::string::npos);
  EXPECT_NE(log.find("Удаление ХО из карточки, idXo=8, idcust=12, результат False"), std::string::npos);
  EXPECT_NE(log.find("Обновление ХО в карточке, idXo=7, idcust=12, результат True"), std::string::npos);
}

TEST(XoBindingsGrowth, TheTableGrowsByOneStepWhenTheCountReachesTheCapacity) {
  KrnLogXoAndKeys = false;
  TkrnACustsXoCache cache(80000);
  for (std::int32_t i = 1; i < 80000; ++i) ASSERT_TRUE(cache.AddACustsXo(Binding(i, 1, i, 0)));
  EXPECT_EQ(cache.Capacity(), 80000);
  ASSERT_TRUE(cache.AddACustsXo(Binding(80000, 1, 1, 0)));
  EXPECT_EQ(cache.Capacity(), 84096);
  std::int64_t total = 0;
  EXPECT_EQ(cache.GetMemInfo(total), "Привязки ХО: 80000 из 524288, всего памяти 1681920");
  EXPECT_EQ(total, 84096 * 20);
}

TEST(GenAlarmList, IdsAreHeldOnceInOrderAndCopiedWithinTheCallersRoom) {
  TkrnCustGenAlarmTZCache list(4);
  std::array<std::int32_t, 3> room{};
  EXPECT_EQ(list.Get_AllCust(room), 0);
  for (std::int32_t id : {9, 3, 9, 5, 7}) ASSERT_TRUE(list.AddCustGenAlarmTZ(id));
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get_AllCust(room), 3);
  EXPECT_EQ(room, (std::array<std::int32_t, 3>{3, 5, 7}));
  std::array<std::int32_t, 8> wide{};
  EXPECT_EQ(list.Get_AllCust(wide), 4);
  EXPECT_EQ(wide[3], 9);
  EXPECT_EQ(wide[4], 0);
  EXPECT_EQ(list.Get_AllCust({}), 0);
  EXPECT_EQ(list.Get_ByIdCust(5), 1);
  EXPECT_TRUE(list.DelCustGenAlarmTZ(5));
  EXPECT_FALSE(list.DelCustGenAlarmTZ(5));
  EXPECT_EQ(list.Get_ByIdCust(5), -1);
}

TEST(OpsTypeLabels, TitleWithSimFirmwareOrComment) {
  TKrnOpsTypeRec panel;
  panel.TYPE_ = 157;
  panel.SUBTYPE_ = 433;
  panel.SetTITLE("Прибор");
  panel.SetCOMMENT(" примечание ");
  TKrnOpsTypeRec other = panel;
  other.SUBTYPE_ = 10;
  other.SetCOMMENT(" \t");
  krnOpsTypes = {panel, other};
  std::string infoEx = "старое";
  EXPECT_EQ(GetOpLabelFromOpsTypes(157, 433, infoEx, "S", "2.1"), "Прибор (S; Версия 2.1)");
  EXPECT_EQ(GetOpLabelFromOpsTypes(157, 10, infoEx, "S", "2.1"), "Прибор (S; 2.1)");
  EXPECT_EQ(infoEx, "");
  EXPECT_EQ(GetOpLabelFromOpsTypes(157, 10, infoEx, "", "2.1"), "Прибор (2.1)");
  EXPECT_EQ(GetOpLabelFromOpsTypes(157, 433, infoEx, "", ""), "Прибор ( примечание )");
  EXPECT_EQ(infoEx, " примечание ");
  EXPECT_EQ(GetOpLabelFromOpsTypes(1, 1, infoEx, "S", ""), "");
  krnOpsTypes.clear();
}

}  // namespace
}  // namespace qardoa::krn
