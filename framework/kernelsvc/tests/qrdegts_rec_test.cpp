#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/kernelsvc/qrdegts.h"

namespace qardoa {
namespace {

void PutLE(std::vector<std::uint8_t>& Bytes, std::uint64_t Value, int Width) {
  for (int i = 0; i < Width; ++i) Bytes.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
}

// A record with header length H and the given parameter bytes after it.
std::vector<std::uint8_t> Record(std::uint16_t H, const std::vector<std::uint8_t>& Params = {}) {
  std::vector<std::uint8_t> bytes;
  PutLE(bytes, rtTeledata, 1);
  PutLE(bytes, 0x11223344, 4);
  PutLE(bytes, H, 2);
  PutLE(bytes, 0x00000001, 4);  // flags: part of a series
  PutLE(bytes, 5, 4);           // count
  PutLE(bytes, 777, 4);         // object id
  PutLE(bytes, 0x0102030405060708ull, 8);
  PutLE(bytes, 9001, 4);       // event id
  bytes.resize(7u + H, 0xEE);  // header bytes beyond the known fields
  bytes.insert(bytes.end(), Params.begin(), Params.end());
  return bytes;
}

TEST(QrdegtsRecTest, ReadsTheHeader) {
  const auto bytes = Record(24);
  ASSERT_EQ(bytes.size(), 31u);
  TQrdegtsRec rec(bytes.data(), 31);
  EXPECT_EQ(rec.Type(), rtTeledata);
  EXPECT_EQ(rec.Id(), 0x11223344u);
  EXPECT_TRUE(rec.IsSeriable());
  EXPECT_EQ(rec.Count(), 5u);
  EXPECT_EQ(rec.ObjectId(), 777u);
  EXPECT_EQ(rec.Time(), 0x0102030405060708ull);
  EXPECT_EQ(rec.EventId(), 9001u);
  EXPECT_EQ(rec.Remains(), 0u);
  EXPECT_FALSE(rec.HasNext());
}

TEST(QrdegtsRecTest, WalksTheParametersAfterALongerHeader) {
  const auto bytes = Record(26, {0x10, 0x00, 0x02, 0x00, 0xAA, 0xBB,    // code 16, two bytes
                                 0x20, 0x00, 0x04, 0x00, 1, 0, 0, 0});  // code 32, four bytes
  TQrdegtsRec rec(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(rec.Position(), 33u);
  ASSERT_TRUE(rec.HasNext());
  rec.NextParam();
  EXPECT_EQ(rec.CurrentParamCode(), 16);
  EXPECT_EQ(rec.CurrentParamLen(), 2);
  EXPECT_EQ(rec.ReadBytes(2), (std::vector<std::uint8_t>{0xAA, 0xBB}));
  ASSERT_TRUE(rec.HasNext());
  rec.NextParam();
  EXPECT_EQ(rec.CurrentParamCode(), 32);
  EXPECT_EQ(rec.ReadDWord(), 1u);
  EXPECT_FALSE(rec.HasNext());
}

TEST(QrdegtsRecTest, NextParamSkipsWhatTheCallerDidNotRead) {
  const auto bytes = Record(24, {0x01, 0x00, 0x03, 0x00, 9, 9, 9, 0x02, 0x00, 0x01, 0x00, 0x42});
  TQrdegtsRec rec(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  rec.NextParam();
  rec.NextParam();
  EXPECT_EQ(rec.CurrentParamCode(), 2);
  EXPECT_EQ(rec.ReadByte(), 0x42);
}

TEST(QrdegtsRecTest, OverLongParameterRaisesOnItsRead) {
  const auto bytes = Record(24, {0x05, 0x00, 0x10, 0x00, 1, 2, 3});  // says 16, holds 3
  TQrdegtsRec rec(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  rec.NextParam();
  const std::uint32_t position = rec.Position();
  try {
    rec.ReadBytes(rec.CurrentParamLen());
    FAIL() << "nothing raised";
  } catch (const EQrdegtsMsgOutOfDataLength& e) {
    EXPECT_STREQ(e.what(), "ReadBytes#16");
  }
  EXPECT_EQ(rec.Position(), position);
  EXPECT_EQ(rec.ReadBytes(3), (std::vector<std::uint8_t>{1, 2, 3}));
  try {
    rec.ReadDWord();
    FAIL() << "nothing raised";
  } catch (const EQrdegtsMsgOutOfDataLength& e) {
    EXPECT_STREQ(e.what(), "ReadData#4");
  }
  EXPECT_FALSE(rec.HasNext());
}

TEST(QrdegtsRecTest, TruncatedRecordsAreRejected) {
  const auto bytes = Record(24);
  // A header cut short.
  EXPECT_THROW(TQrdegtsRec(bytes.data(), 30), EQrdegtsMsgOutOfDataLength);
  EXPECT_THROW(TQrdegtsRec(nullptr, 31), EQrdegtsMsgOutOfDataLength);
  // A header length that points past the end.
  const auto longHeader = Record(24);
  std::vector<std::uint8_t> patched = longHeader;
  patched[5] = 40;
  try {
    TQrdegtsRec rec(patched.data(), static_cast<std::uint32_t>(patched.size()));
    FAIL() << "nothing raised";
  } catch (const EQrdegtsMsgOutOfDataLength& e) {
    EXPECT_STREQ(e.what(), "SetPosition");
  }
  // A parameter header cut short.
  const auto cut = Record(24, {0x05, 0x00, 0x10});
  TQrdegtsRec rec(cut.data(), static_cast<std::uint32_t>(cut.size()));
  ASSERT_TRUE(rec.HasNext());
  EXPECT_THROW(rec.NextParam(), EQrdegtsMsgOutOfDataLength);
  EXPECT_EQ(rec.Position(), 31u);
}

TEST(QrdegtsRecTest, KeepsItsOwnCopy) {
  auto bytes = Record(24, {0x01, 0x00, 0x01, 0x00, 0x7F});
  TQrdegtsRec rec(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  bytes.assign(bytes.size(), 0);
  rec.NextParam();
  EXPECT_EQ(rec.ReadByte(), 0x7F);
}

}  // namespace
}  // namespace qardoa
