#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/tests/cust_fixture.h"
#include "kernel/globals/kernel_clock.h"

namespace qardoa::krn {
namespace {

using testing::Card;
using testing::CustCacheTest;

class CardFields : public CustCacheTest {
 protected:
  void SetUp() override {
    CustCacheTest::SetUp();
    KrnSetManualClock(kNow);
    TKrnCustRec card = Card(7, 123, 4);
    card.CustStatus = 3;
    card.CustStatusEx = 10;
    card.PrevCustStatus = 2;
    card.PrevCustStatusEx = 11;
    card.DeltaTime = 0x00000101;
    card.CustAlwaysGuarded = 0x0003;
    card.SetCustIndividualPassword("старый");
    card.SetCustPrevPassword("давний");
    card.ObjId = 900;
    card.ZoneId = 901;
    card.CurrentXOid = 33;
    stored = Add(card);
  }
  void TearDown() override { KrnUseSystemClock(); }

  TKrnCustRec Copy() {
    TKrnCustRec copy;
    EXPECT_TRUE(custs->Get_KrnCustRecById(7, &copy));
    return copy;
  }

  static constexpr TDateTime kNow = 46000.5;
  PKrnCustRec stored = nullptr;
};

TEST_F(CardFields, StateWrites) {
  const struct {
    const char* name;
    std::int32_t newState, newExt;
    bool savePrev;
    std::int32_t state, prev, ext, prevExt;
  } cases[] = {
      {"extended only", -1, 5, true, 3, 2, 5, 10},
      {"both, previous kept", 7, 6, true, 7, 3, 6, 10},
      {"previous equals new", 7, 6, false, 7, 7, 6, 6},
      {"neither", -1, -1, true, 3, 2, 10, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::uint32_t version = custs->FVersion;
    EXPECT_TRUE(custs->Set_CustStates(7, c.newState, c.newExt, c.savePrev));
    const TKrnCustRec card = Copy();
    EXPECT_EQ(std::tuple(card.CustStatus, card.PrevCustStatus, card.CustStatusEx, card.PrevCustStatusEx),
              std::tuple(c.state, c.prev, c.ext, c.prevExt));
    EXPECT_EQ(card.CustStatusUpdateDT, kNow);
    EXPECT_EQ(custs->FVersion, version + 1);
  }
  EXPECT_FALSE(custs->Set_CustStates(8, 1, 1, true));
  EXPECT_TRUE(custs->Set_CustStatesWithXO(7, 2, -1, 44, true));
  EXPECT_EQ(custs->Get_XO_Id(7), 44);
  EXPECT_EQ(custs->Get_XO_IdByCustId(7), 44);
}

TEST_F(CardFields, ArmRequestBit) {
  std::int32_t bitmap = 1;
  EXPECT_TRUE(custs->Set_CustStatesWithArmReqFlag(7, -1, -1, bitmap, true));
  EXPECT_EQ(bitmap, 0x40000101);
  bitmap = 1;
  EXPECT_FALSE(custs->Set_CustStatesWithArmReqFlag(7, -1, -1, bitmap, true));
  EXPECT_EQ(bitmap, 0x40000101);
  bitmap = 0;
  EXPECT_TRUE(custs->Set_CustStatesWithXO_ArmReqFlag(7, 2, -1, 5, bitmap, true));
  EXPECT_EQ(bitmap, 0x00000101);
  bitmap = 0;
  EXPECT_FALSE(custs->Set_CustStatesWithXO_ArmReqFlag(7, 2, -1, 5, bitmap, true));
  EXPECT_EQ(bitmap, 0x00000101);
  bitmap = 9;
  EXPECT_FALSE(custs->Set_CustStatesWithArmReqFlag(8, -1, -1, bitmap, true));
  EXPECT_EQ(bitmap, 9);
  EXPECT_EQ(custs->Get_CustParamBitmap(7), 0x00000101);
}

TEST_F(CardFields, CameraLinkBit) {
  for (const std::int32_t x : {0, 0x7FFFFFFF, 0x20000000, 0x12345678, -1}) {
    EXPECT_EQ(TkrnCustsCh::Update_LinkCamToCust(x, true), x & ~0x20000000);
    EXPECT_EQ(TkrnCustsCh::Update_LinkCamToCust(x, false), x | 0x20000000);
  }
  const std::uint32_t version = custs->FVersion;
  EXPECT_TRUE(custs->Set_LinkCamToCust(7, 1));
  EXPECT_FALSE(custs->Set_LinkCamToCust(7, 5));
  EXPECT_EQ(custs->Get_CustParamBitmap(7), 0x20000101);
  EXPECT_TRUE(custs->Set_LinkCamToCust(7, 0));
  EXPECT_EQ(custs->FVersion, version + 3);
  EXPECT_FALSE(custs->Set_LinkCamToCust(8, 1));
}

TEST_F(CardFields, LongTermArming) {
  const struct {
    std::int32_t value;
    std::int16_t flags;
  } cases[] = {{4096, 0x1003}, {1, 0x0003}, {4096, 0x1003}, {0, 0x0003}, {4097, 0x0003}};
  for (const auto& c : cases) {
    EXPECT_TRUE(custs->Set_AlwaysGuarded(7, c.value));
    const TKrnCustRec card = Copy();
    EXPECT_EQ(card.CustAlwaysGuarded, c.flags) << c.value;
    EXPECT_EQ(card.LastCustUpdate, kNow);
    EXPECT_EQ(custs->GetLongArmingFlag(7), (c.flags & 0x1000) != 0);
  }
  EXPECT_FALSE(custs->GetLongArmingFlag(8));
}

TEST_F(CardFields, FlagWord) {
  std::uint16_t newFlags = 0xAAAA;
  EXPECT_TRUE(custs->SetUpdateFlagCust(7, 0x0005, true, newFlags, 0));
  EXPECT_EQ(newFlags, 0x0005);
  newFlags = 0xAAAA;
  const std::uint32_t version = custs->FVersion;
  EXPECT_FALSE(custs->SetUpdateFlagCust(7, 0x0004, true, newFlags, 0));
  EXPECT_EQ(newFlags, 0xAAAA);
  EXPECT_EQ(custs->FVersion, version + 1);
  // The erase mask clears its bits first and limits what is added to them.
  EXPECT_TRUE(custs->SetUpdateFlagCust(7, 0x0302, true, newFlags, 0x0006));
  EXPECT_EQ(newFlags, 0x0003);
  EXPECT_TRUE(custs->SetUpdateFlagCust(7, 0x0001, false, newFlags, 0));
  EXPECT_EQ(newFlags, 0x0002);
  EXPECT_FALSE(custs->SetUpdateFlagCust(8, 1, true, newFlags, 0));
}

TEST_F(CardFields, Passwords) {
  std::string prev;
  EXPECT_TRUE(custs->Set_Password(7, "новый", 71, 2));
  EXPECT_EQ(custs->Get_CurAndPrevPasswords(7, prev), "новый");
  EXPECT_EQ(prev, "новый");
  EXPECT_TRUE(custs->Set_Password(7, "третий", 72, 1));
  EXPECT_EQ(custs->Get_CurAndPrevPasswords(7, prev), "третий");
  EXPECT_EQ(prev, "новый");
  EXPECT_TRUE(custs->Set_Password(7, "четвёртый", 73, 0));
  EXPECT_EQ(custs->Get_CurAndPrevPasswords(7, prev), "четвёртый");
  EXPECT_EQ(prev, "новый");
  EXPECT_EQ(custs->Get_XO_Id(7), 73);
  EXPECT_TRUE(custs->Set_PasswordsAndXO(7, std::string(30, 'p'), "q", 74));
  EXPECT_EQ(custs->Get_Password(7), std::string(20, 'p'));
  EXPECT_EQ(custs->Get_CurAndPrevPasswords(8, prev), "");
  EXPECT_EQ(prev, "");
  std::string pass = "x";
  EXPECT_EQ(custs->Get_CustParamBitmapAndPass(7, pass), 0x101);
  EXPECT_EQ(pass, std::string(20, 'p'));
  EXPECT_EQ(custs->Get_CustParamBitmapAndPass(8, pass), 0);
  EXPECT_EQ(pass, "");
}

TEST_F(CardFields, SmallWrites) {
  EXPECT_TRUE(custs->Set_CustInfo(7, std::string(150, 'i')));
  EXPECT_EQ(Copy().GetCustInfo(), std::string(100, 'i'));
  EXPECT_TRUE(custs->Set_LastOperActionId(7, 555));
  EXPECT_EQ(Copy().Lastoperactionid, 555);
  const std::uint32_t version = custs->FVersion;
  EXPECT_TRUE(custs->SetCustAlarmAction(7, 1234, 1));
  EXPECT_EQ(Copy().LastCmdCode, 1234);
  EXPECT_TRUE(custs->SetCustAlarmAction(7, 1234, 0));
  EXPECT_EQ(Copy().LastCmdCode, -1);
  EXPECT_EQ(custs->FVersion, version);
  EXPECT_TRUE(custs->UpdateLastEventId(7, 0xFFFFFFF0u));
  EXPECT_EQ(Copy().LastEventId, 0xFFFFFFF0u);
  Add(Card(9, 1));
  custs->SetLastCustEventId(77);
  EXPECT_EQ(Copy().LastEventId, 77u);
  TKrnCustRec other;
  ASSERT_TRUE(custs->Get_KrnCustRecById(9, &other));
  EXPECT_EQ(other.LastEventId, 77u);
}

TEST_F(CardFields, PointerReads) {
  std::int32_t num = -9, zone = -9, zoneNum = -9;
  EXPECT_EQ(custs->Get_ObjIdCustNumZoneIdByCustId(7, num, zone, zoneNum), 900);
  EXPECT_EQ(std::tuple(num, zone, zoneNum), std::tuple(123, 901, 4));
  Add(Card(8, 0));
  num = -9;
  EXPECT_EQ(custs->Get_ObjIdCustNumZoneIdByCustId(8, num, zone, zoneNum), -1);
  EXPECT_EQ(num, -9);
  EXPECT_EQ(custs->Get_ObjIdByCustId(7), 900);
  EXPECT_EQ(custs->Get_ObjIdByCustId(99), -1);
  EXPECT_EQ(custs->Get_IdZoneByCustId(7), 901);
  EXPECT_EQ(custs->Get_CustObjCatId(99), -1);

  TCustStateUpdateRec1 info;
  std::memset(&info, 0x11, sizeof info);
  ASSERT_TRUE(custs->Get_CustStatesEx2(7, info));
  EXPECT_EQ(std::tuple(+info.CustId, +info.ZONEID, +info.state, +info.StateEx, +info.OldState,
                       +info.OldStateEx, +info.CustDelta),
            std::tuple(7, 901, 3, 10, 2, 11, 0x101));
  EXPECT_EQ(+info.OPid, 0x11111111);  // untouched
  std::int32_t s = 0, e = 0, ps = 0, pe = 0, tz = 0;
  TDateTime at = 1;
  EXPECT_TRUE(custs->Get_CustStatesEx(7, s, e, ps, pe, at));
  EXPECT_EQ(std::tuple(s, e, ps, pe), std::tuple(3, 10, 2, 11));
  EXPECT_TRUE(custs->Get_CustStatesWithTZ(7, s, e, tz, at));
  EXPECT_FALSE(custs->Get_CustStates(99, s, e, at));
  std::int32_t regime = 0, trouble = 0, disarm = 0;
  EXPECT_TRUE(custs->Get_CustTzsById(7, regime, trouble, disarm));
  EXPECT_EQ(custs->Get_CustNameById(7), "Карточка 7");
  EXPECT_EQ(custs->Get_CustNameById(0), "");
}

TEST_F(CardFields, ClientCardForm) {
  TKrnCustRec card = Card(20, 55, 2);
  card.AnotherCust_Ext.latitude = 55750000;
  card.AnotherCust_Ext.longitude = -37617000;
  card.CustAlwaysGuarded = 0x1FFF;
  card.FlagCust = 0x0001;
  card.CustNotification = sncPartDisabled;
  card.SetCustIndividualPassword("слово");
  card.RangeId = 3;
  card.AnotherCust_Ext.SupportFirm = 41;
  card.CustTechnicId = 42;
  card.AnotherCust_Ext.ID_REACTION = 43;
  card.IdScheme = 44;
  Add(card);
  TCustRecord form;
  std::memset(static_cast<void*>(&form), 0xEE, sizeof form);
  ASSERT_TRUE(custs->Get_CustRecById(20, &form));
  const TLatLon position = form.LatLon;
  EXPECT_DOUBLE_EQ(position.Lat, 55.75);
  EXPECT_DOUBLE_EQ(position.Lon, -37.617);
  EXPECT_EQ(+form.MaskCust, 0x5000);
  EXPECT_EQ(form.fcustInfo.Get(), "слово");
  EXPECT_EQ(form.fcustName.Get(), "Карточка 20");
  EXPECT_EQ(std::tuple(+form.custNum, +form.CUSTZONENUM, +form.IdRange, +form.ID_SUPPORTFIRM,
                       +form.ID_TECHNIK, +form.ID_REACTION, +form.ID_SCHEME, +form.CustNotification),
            std::tuple(55, 2, 3, 41, 42, 43, 44, 2));
  EXPECT_TRUE(custs->SetUpdateFlagCust(20, 1, false, card.FlagCust, 0));
  ASSERT_TRUE(custs->Get_CustRecById(20, &form));
  EXPECT_EQ(+form.MaskCust, 0x1000);
  EXPECT_FALSE(custs->Get_CustRecById(21, &form));
  EXPECT_EQ(+form.ID_CUST, 0);  // zeroed
  EXPECT_FALSE(custs->Get_CustRecById(20, nullptr));
  EXPECT_FALSE(custs->Get_KrnCustRecById(0, &card));
}

TEST_F(CardFields, DeviceMessageRecord) {
  const struct {
    std::int32_t given, expected;
  } cases[] = {{0, 17}, {-4, 17}, {1, 1}, {30, 30}};
  TKrnCustRec card = Card(30, 600, 1);
  card.TimeFailToAlarm = 17;
  card.CustTimeCallWait = 40;
  card.CustTimeForExit = 50;
  card.CustAlwaysGuarded = -2;
  card.LastEventId = 1234;
  Add(card);
  for (const auto& c : cases) {
    TKrnMsgHandlerRec mhr;
    mhr.cust_id = 30;
    mhr.Cust_TimeFailToAlarm = c.given;
    mhr.OP_id = 5;
    ASSERT_TRUE(custs->GetCustData(mhr));
    EXPECT_EQ(+mhr.Cust_TimeFailToAlarm, c.expected);
    EXPECT_EQ(std::tuple(+mhr.cust_num, +mhr.Cust_SecsForCall, +mhr.Cust_SecsForExit, +mhr.Cust_AllWaysGuarded,
                         +mhr.Cust_LsatEventId, +mhr.OP_id),
              std::tuple(600, 40, 50, -2, 1234, 5));
  }
  TKrnMsgHandlerRec missing;
  missing.cust_id = 31;
  EXPECT_FALSE(custs->GetCustData(missing));
}

TEST_F(CardFields, EventHandlerRecordForTroubleSupervision) {
  TKrnCustRec card = Card(40, 1);
  card.TimeFailToAlarm = 90;
  card.ObjId = 4000;
  Add(card);
  TKrnEventHandlerRec ehr;
  ehr.ComDevId = 77;
  ASSERT_TRUE(custs->Get_EHR_For011PPK(40, ehr));
  EXPECT_EQ(std::tuple(+ehr.EventCode, +ehr.pmCode, +ehr.aeEventCode, +ehr.Cust_TimeFailToAlarm, +ehr.OP_id,
                       +ehr.cust_id, +ehr.ComDevId),
            std::tuple(837, 210, 2, 90, 4000, 40, 0));
  card.TimeFailToAlarm = -1;
  custs->AddCust(card, "t");
  EXPECT_FALSE(custs->Get_EHR_For011PPK(40, ehr));
  EXPECT_EQ(+ehr.EventCode, 0);
  EXPECT_FALSE(custs->Get_EHR_For011PPK(41, ehr));
}

TEST_F(CardFields, PauseData) {
  TKrnCustRec card = Card(50, 1);
  card.ID_DOG = 8;
  card.isPaused = 1;
  card.PAUSESTARTDATE = 45000;
  card.AnotherCust_Ext.IsSupportPause = 0;
  card.AnotherCust_Ext.SupportPauseStartDate = 45001;
  Add(card);
  std::int32_t dogId = 0;
  bool custPaused = false, dogPaused = true, supportPaused = true;
  TDateTime cs = 0, cf = 0, ds = 1, df = 1, ss = 0, sf = 0;
  ASSERT_TRUE(custs->Get_PauseParams(50, dogId, custPaused, cs, cf, dogPaused, ds, df, supportPaused, ss, sf));
  EXPECT_EQ(std::tuple(dogId, custPaused, cs, dogPaused, ds, df, supportPaused, ss),
            std::tuple(8, true, 45000.0, false, 0.0, 0.0, false, 45001.0));
  TKrnDogRec dog;
  dog.ID_DOG = 8;
  dog.CONTRACTISPAUSED = 1;
  dog.PAUSESTARTDATE = 45100;
  custs->AddDog(dog, "t");
  ASSERT_TRUE(custs->Get_PauseParams(50, dogId, custPaused, cs, cf, dogPaused, ds, df, supportPaused, ss, sf));
  EXPECT_TRUE(dogPaused);
  EXPECT_EQ(ds, 45100.0);
  EXPECT_FALSE(custs->Get_PauseParams(51, dogId, custPaused, cs, cf, dogPaused, ds, df, supportPaused, ss, sf));
}

TEST_F(CardFields, LongTextsAreSharedAndSwapped) {
  TKrnCustRec card = Card(60, 1);
  card.AnotherCust_Ext.ObjHardware = MakeCustText("пульт");
  Add(card);
  TCustText hardware, otkaz, route, description;
  ASSERT_TRUE(custs->Get_CustLongTexts(60, hardware, otkaz, route, description));
  EXPECT_EQ(CustTextOf(hardware), "пульт");
  EXPECT_EQ(CustTextOf(otkaz), "");
  EXPECT_TRUE(custs->Set_CustLongTexts(60, MakeCustText("новый пульт"), nullptr, MakeCustText("маршрут"), nullptr));
  // A text taken before the swap stays as it was.
  EXPECT_EQ(CustTextOf(hardware), "пульт");
  TKrnCustRec copy;
  ASSERT_TRUE(custs->Get_KrnCustRecById(60, &copy));
  EXPECT_EQ(CustTextOf(copy.AnotherCust_Ext.ObjHardware), "новый пульт");
  EXPECT_EQ(CustTextOf(copy.AnotherCust_Ext.CustObjRoute), "маршрут");
  EXPECT_FALSE(custs->Set_CustLongTexts(61, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace qardoa::krn
