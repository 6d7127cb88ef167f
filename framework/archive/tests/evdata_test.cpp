#include "framework/archive/evdata.h"

#include <gtest/gtest.h>

#include "framework/archive/record_io.h"
#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

static_assert(evfir::fXo_Name == 611 && evfir::fEv_Name == 1068 && evfir::Size == 1324);

TEST(Evdata, CreateStoresEveryArgumentInItsField) {
  const TEvdata e = TEvdata::Create(45000.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "code", "xo", "user", "obj", "a1", "a2");
  EXPECT_EQ(e.DateTime, 45000.5);
  EXPECT_EQ(e.Id, 1u);
  EXPECT_EQ(e.Msg_Id, 2);
  EXPECT_EQ(e.Code, 3);
  EXPECT_EQ(e.Ev_Class, 4);
  EXPECT_EQ(e.Xo_Id, 5);
  EXPECT_EQ(e.User_Id, 6);
  EXPECT_EQ(e.Obj_Id, 7);
  EXPECT_EQ(e.Cust_Id, 8);
  EXPECT_EQ(e.CustNum, 9);
  EXPECT_EQ(e.ZoneNum, 10);
  EXPECT_EQ(e.Code_Name, "code");
  EXPECT_EQ(e.Xo_Name, "xo");
  EXPECT_EQ(e.User_Name, "user");
  EXPECT_EQ(e.Obj_Name, "obj");
  EXPECT_EQ(e.Add_Info, "a1");
  EXPECT_EQ(e.Add_Info2, "a2");

  const TEvdata err = TEvdata::Create(45000.5, eeFnof);
  EXPECT_EQ(err, TEvdata{});
  EXPECT_EQ(err.DateTime, 0);
}

TEST(Evdata, UserFieldsNeedTheUserBit) {
  TEvdata e = TEvdata::Create(1, 1, 0, 0, 0x1, 0, 42, 0, 0, 0, 0, "", "", "Петров", "", "", "");
  EXPECT_EQ(e.GetUserId(), -1);
  EXPECT_EQ(e.GetUserName(), "");
  e.Ev_Class |= 0x20000000;
  EXPECT_EQ(e.GetUserId(), 42);
  EXPECT_EQ(e.GetUserName(), "Петров");
}

TEST(EvFIR, LayoutRoundTripAndAccessors) {
  std::vector<std::uint8_t> raw(evfir::Size, 0xEE);  // filler that must be ignored
  recio::Put<std::uint32_t>(&raw[evfir::fId], 77);
  recio::Put<std::int64_t>(&raw[evfir::fEv_Class], 0x2000000000000000LL);  // user bit only above bit 31
  recio::Put<std::int32_t>(&raw[evfir::fUser_Id], 5);
  raw[evfir::fCode_Name] = 0;
  raw[evfir::fObj_Name] = 3;
  raw[evfir::fObj_Name + 1] = 0xC0;  // А
  raw[evfir::fObj_Name + 2] = 'b';
  raw[evfir::fObj_Name + 3] = 'c';
  raw[evfir::fXo_Name] = 2;
  raw[evfir::fXo_Name + 1] = 'X';
  raw[evfir::fXo_Name + 2] = 'o';
  raw[evfir::fUser_Name] = 1;
  raw[evfir::fUser_Name + 1] = 'u';
  raw[evfir::fEv_Name] = 1;
  raw[evfir::fEv_Name + 1] = 'E';

  TEvFIR r = TEvFIR::Load(std::span<const std::uint8_t, evfir::Size>(raw.data(), evfir::Size));
  EXPECT_EQ(r.fId, 77u);
  EXPECT_EQ(HEvFIR::GetCodeName(r), "");
  EXPECT_EQ(HEvFIR::GetObjName(r), "Аbc");
  EXPECT_EQ(HEvFIR::GetXoName(r), "Xo");
  EXPECT_EQ(HEvFIR::GetUserId(r), -1);  // the test uses the low 32 bits only
  EXPECT_EQ(HEvFIR::GetUserName(r), "");
  r.fEv_Class = 0x20000000;
  EXPECT_EQ(HEvFIR::GetUserId(r), 5);
  EXPECT_EQ(HEvFIR::GetUserName(r), "u");

  r.fEv_Class = 0x2000000000000000LL;
  std::vector<std::uint8_t> back(evfir::Size);
  r.Save(std::span<std::uint8_t, evfir::Size>(back.data(), evfir::Size));
  EXPECT_EQ(back, raw);
}

}  // namespace
}  // namespace qardoa
