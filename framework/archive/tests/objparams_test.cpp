#include "framework/archive/objparams.h"

#include <gtest/gtest.h>

#include <sstream>

#include "framework/archive/record_io.h"
#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

TObjParamsExt Params(std::int32_t idEvent) {
  TObjParamsExt v;
  v.Id_Obj = 11;
  v.UID = "T42";
  v.Id_Owner = 3;
  v.Id_Update = 99;
  v.Id_Event = idEvent;
  v.Dt_Event = 45356.25;
  v.Dt = 45356.5;
  v.Par_Type = 19;
  v.Par_Value = -123456789012LL;
  return v;
}

std::string Entry(const TObjParamsExt& v) {
  std::ostringstream out;
  EXPECT_TRUE(HObjParamsExtIO::Write(v, out, 67));
  return out.str();
}

TEST(ObjParams, EntryLayout) {
  const std::string e = Entry(Params(-5));
  ASSERT_EQ(e.size(), 67u);
  const auto* p = reinterpret_cast<const std::uint8_t*>(e.data());
  EXPECT_EQ(recio::Get<std::int64_t>(p + 0), -5);  // sign-extended
  EXPECT_EQ(recio::Get<std::int32_t>(p + 8), 11);
  EXPECT_EQ(recio::GetDouble(p + 12), 45356.25);
  EXPECT_EQ(recio::GetDouble(p + 20), 45356.5);
  EXPECT_EQ(recio::Get<std::int32_t>(p + 28), 3);
  EXPECT_EQ(recio::Get<std::int16_t>(p + 32), 19);
  EXPECT_EQ(recio::Get<std::int64_t>(p + 34), -123456789012LL);
  EXPECT_EQ(p[42], 3);
  EXPECT_EQ(std::string(e.data() + 43, 3), "T42");
  EXPECT_EQ(recio::Get<std::int32_t>(p + 63), 99);

  TObjParamsExt back;
  ASSERT_TRUE(HObjParamsExtIO::Read(back, p, 67));
  EXPECT_EQ(back, Params(-5));
}

TEST(ObjParams, NarrowedFields) {
  TObjParamsExt v = Params(1);
  v.Par_Type = 70000;
  v.UID = std::string(25, 'U');
  std::istringstream in(Entry(v));
  TObjParamsExt back;
  ASSERT_TRUE(HObjParamsExtIO::Read(back, in, 67));
  EXPECT_EQ(back.Par_Type, 4464);
  EXPECT_EQ(back.UID, std::string(20, 'U'));
  v.Par_Type = 0xFFFF;
  std::istringstream in2(Entry(v));
  HObjParamsExtIO::Read(back, in2, 67);
  EXPECT_EQ(back.Par_Type, -1);
}

TEST(ObjParams, WrongRecordSizeTouchesNothing) {
  std::stringstream s(Entry(Params(1)) + Entry(Params(2)));
  s.seekg(3);
  TObjParamsExt v = Params(7);
  EXPECT_FALSE(HObjParamsExtIO::Read(v, s, 66));
  EXPECT_EQ(v, TObjParamsExt{});
  EXPECT_EQ(s.tellg(), 3);
  EXPECT_FALSE(HObjParamsExtIO::Read(v, reinterpret_cast<const std::uint8_t*>("x"), 950));
  std::ostringstream out;
  EXPECT_FALSE(HObjParamsExtIO::Write(Params(1), out, 0));
  EXPECT_EQ(out.str(), "");
  TObjParamsExtArr arr;
  for (std::int32_t size : {0, -67, 68}) EXPECT_FALSE(HObjParamsExtArrIO::Read(arr, s, size, -1)) << size;
  EXPECT_TRUE(arr.empty());
  EXPECT_EQ(s.tellg(), 3);
}

TEST(ObjParams, ArrayReadTakesWholeEntriesOnly) {
  std::istringstream in(Entry(Params(1)) + Entry(Params(2)) + "123456");
  TObjParamsExtArr arr{Params(0)};
  ASSERT_TRUE(HObjParamsExtArrIO::Read(arr, in, 67, -1));
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(arr[1], Params(1));
  EXPECT_EQ(arr[2], Params(2));
  EXPECT_EQ(in.tellg(), 134);
  EXPECT_FALSE(HObjParamsExtArrIO::Read(arr, in, 67, -1));  // 6 bytes: no whole entry
  EXPECT_FALSE(HObjParamsExtArrIO::Read(arr, in, 67, 0));
  // An explicit count beyond the data leaves the missing elements zero-filled.
  std::istringstream one(Entry(Params(5)));
  TObjParamsExtArr two;
  ASSERT_TRUE(HObjParamsExtArrIO::Read(two, one, 67, 2));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], Params(5));
  EXPECT_EQ(two[1], TObjParamsExt{});
}

TEST(ObjParams, ParTypeSize) {
  struct Case {
    std::uint16_t type;
    std::int32_t size;
  } cases[] = {{9, 1},   {47, 1},  {200, 1}, {8, 4},   {38, 4},  {19, 8},   {201, 4},
               {250, 4}, {399, 4}, {400, -1}, {0, -1}, {46, -1}, {65535, -1}};
  for (const auto& c : cases) EXPECT_EQ(ParTypeSize(c.type), c.size) << c.type;
}

}  // namespace
}  // namespace qardoa
