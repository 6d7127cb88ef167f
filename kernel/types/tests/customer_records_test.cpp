#include "kernel/types/customer_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

TCustFormSource SampleCard() {
  TCustFormSource card;
  card.Id = 12;
  card.Number = 3401;
  card.ZoneNumber = 2;
  card.Status = 5;
  card.StatusUpdated = 46000.25;
  card.Name = "Склад №3";
  card.Info = "короткий";
  card.Flags = 0xFFFF;
  card.FlagCust = 0x0101;
  card.Notification = 2;
  card.SchemeId = 77;
  card.ArrivalRadius = 150;
  card.LatitudeMicro = 55000005;
  card.LongitudeMicro = -37123456;
  return card;
}

TEST(CustomerRecords, Layouts) {
  EXPECT_EQ(sizeof(TCustRecord), 386u);
  EXPECT_EQ(sizeof(TPhone), 318u);
  EXPECT_EQ(sizeof(TAddress2), 469u);
  EXPECT_EQ(sizeof(TSCG_UpdateInfo), 117u);
}

TEST(CustomerRecords, FormTakesTheCardValues) {
  const TCustRecord form = MakeCustRecord(SampleCard());
  const TLatLon position = form.LatLon;
  EXPECT_DOUBLE_EQ(position.Lat, 55.000005);
  EXPECT_DOUBLE_EQ(position.Lon, -37.123456);
  EXPECT_EQ(+form.ID_CUST, 12);
  EXPECT_EQ(+form.custNum, 3401);
  EXPECT_EQ(+form.MaskCust, 0x5000);
  EXPECT_EQ(+form.CustNotification, 2);
  EXPECT_EQ(+form.radiusArriveGZ, 150);
  EXPECT_EQ(+form.ID_SCHEME, 77);
  EXPECT_EQ(form.fcustName.Get(), "Склад №3");
}

TEST(CustomerRecords, MaskFollowsTheFlagWordNotTheNotification) {
  TCustFormSource card = SampleCard();
  card.FlagCust = 0x0100;
  card.Notification = 3;
  EXPECT_EQ(+MakeCustRecord(card).MaskCust, 0x1000);
}

TEST(CustomerRecords, TwoFormsOfOneCardAreByteIdentical) {
  // A card whose name was long once: garbage after the text must not leak into a form.
  const TCustRecord first = MakeCustRecord(SampleCard());
  TCustRecord dirty;
  std::memset(static_cast<void*>(&dirty), 0xEE, sizeof dirty);
  dirty = MakeCustRecord(SampleCard());
  std::array<std::uint8_t, sizeof(TCustRecord)> a{}, b{};
  SaveRecord(first, a);
  SaveRecord(dirty, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[32 + 1 + 20], 0);  // past the name's bytes
}

TEST(CustomerRecords, TextSettersCutToCapacity) {
  TCustRecord form{};
  // The info text keeps 100 characters although the field holds 201.
  form.SetcustInfo(std::string(100, 'i'));
  EXPECT_EQ(form.fcustInfo.Get(), std::string(100, 'i'));
  form.SetcustInfo(std::string(250, 'j'));
  EXPECT_EQ(form.fcustInfo.Get(), std::string(100, 'j'));
  EXPECT_EQ(+form.ID_SCHEME, 0);
  form.SetcustName(std::string(120, 'n'));
  EXPECT_EQ(form.fcustName.Get(), std::string(100, 'n'));
  EXPECT_EQ(+form.ObjCategoryId, 0);

  TSCG_UpdateInfo update{};
  update.SetLABEL_("Группа");
  EXPECT_EQ(update.GetLABEL_(), "Группа");
}

}  // namespace
}  // namespace qardoa::krn
