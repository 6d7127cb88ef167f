#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernel/types/server_records.h"
#include "kernel/types/shared_records.h"

namespace qardoa::krn {
namespace {

TEST(NumberRecords, Int64RecViews) {
  TInt64Rec rec;
  rec.Seti0(258);
  EXPECT_EQ(rec.b0, 2);
  EXPECT_EQ(rec.b1, 1);
  EXPECT_EQ(rec.b2, 0);
  EXPECT_EQ(rec.c10(), 258u);
  EXPECT_EQ(rec.c11(), 0u);
  rec.Seti0(-1);
  EXPECT_EQ(rec.i10(), -1);
  EXPECT_EQ(rec.i11(), -1);
  EXPECT_EQ(rec.c11(), 0xFFFFFFFFu);
  EXPECT_EQ(rec.b7, 0xFF);
  rec.Setc11(1);
  EXPECT_EQ(rec.i0(), 0x1FFFFFFFFLL);
  rec.b7 = 0x80;
  EXPECT_LT(rec.i0(), 0);
}

TEST(NumberRecords, WordsOverBytes) {
  TBIntRecord rec;
  rec.Setw0(0x0201);
  EXPECT_EQ(rec.b0, 1);
  EXPECT_EQ(rec.b1, 2);
  rec.b3 = 0xAB;
  EXPECT_EQ(rec.w1(), 0xAB00);
  T8ByteRec bytes;
  bytes.SetValue(0x0807060504030201ULL);
  EXPECT_EQ(bytes.b0, 1);
  EXPECT_EQ(bytes.b7, 8);
}

TEST(NumberRecords, I64RecIsLittleEndian) {
  TI64Rec rec;
  rec.Seti64(1);
  EXPECT_EQ(rec.i32_0(), 1);
  EXPECT_EQ(rec.i32_1(), 0);
  EXPECT_EQ(rec.i16_0(), 1);
  EXPECT_EQ(rec.ba[0], 1);
  rec.Seti16_3(-2);
  EXPECT_EQ(rec.ba[6], 0xFE);
  EXPECT_EQ(rec.ba[7], 0xFF);
  EXPECT_EQ(rec.i32_1(), static_cast<std::int32_t>(0xFFFE0000u));
  EXPECT_EQ(rec.i64(), static_cast<std::int64_t>(0xFFFE000000000001ULL));
}

TEST(SharedRecords, TextPropertiesKeepTheirSize) {
  TKrnContrListRec rec;
  rec.SetuserName(std::string(250, 'u'));
  EXPECT_EQ(rec.userName(), std::string(200, 'u'));
  rec.SetuserName("Оператор 1");
  EXPECT_EQ(rec.userName(), "Оператор 1");

  TLastErrorInfo error;
  error.ErrText.Set(std::string(300, 'e'));
  EXPECT_EQ(error.ErrText.Get().size(), 255u);
  TIntelInfo intel{};
  intel.fIP.Set("192.168.100.200.1");
  EXPECT_EQ(intel.GetIP(), "192.168.100.200.");
}

}  // namespace
}  // namespace qardoa::krn
