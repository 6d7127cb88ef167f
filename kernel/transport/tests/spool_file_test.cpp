// The deferred-SQL spool records: their exact bytes, the bound values they carry, the file
// they are appended to, and a reader that reads past any damage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "framework/database/tests/firebird_test_db.h"
#include "framework/testing/test_files.h"
#include "kernel/transport/spool_reader.h"
#include "kernel/transport/spool_writer.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string Record(const std::string& Sql, std::vector<TFbValue> Values = {}) {
  return EncodeSpoolRecord(TSqlQueryRec{Sql, std::move(Values), 0}).value();
}

std::vector<std::string> Texts(const TSpoolScan& Scan) {
  std::vector<std::string> texts;
  for (const TSqlQueryRec& q : Scan.Queries) texts.push_back(q.QueryTxt);
  return texts;
}

std::string Le32(std::uint32_t V) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((V >> (8 * i)) & 0xFF));
  return s;
}

// A record with a correct CRC around any data bytes.
std::string RawRecord(const std::string& Data) {
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
  return std::string("\xFD\xAA\xDE\xAD\xB0\x0B\x55\xDF", 8) + Le32(crc) +
         Le32(static_cast<std::uint32_t>(Data.size())) + Data;
}

TEST(SpoolRecord, IsSignatureCrcLengthAndTheStatementBytes) {
  const std::string sql = "update AnotherCust set LASTEVENTID=5 where ID_CUST=7";
  const std::string rec = Record(sql);
  const std::string sig("\xFD\xAA\xDE\xAD\xB0\x0B\x55\xDF", 8);
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(sql.data()), static_cast<uInt>(sql.size())));
  EXPECT_EQ(rec, sig + Le32(crc) + Le32(static_cast<std::uint32_t>(sql.size())) + sql);
  EXPECT_EQ(rec, RawRecord(sql));
}

TEST(SpoolRecord, CarriesTheBoundValuesWithTheirKinds) {
  const std::vector<TFbValue> values{TFbValue(std::int64_t{-5000000000}), TFbValue("пароль 'x'"), TFbValue(),
                                     TFbValue(2.5), TFbValue::DateTime(46000.25), TFbValue(true),
                                     TFbValue::Bytes(std::string("\0\1\2", 3))};
  const std::string rec = Record("update t set a=?, b=?, c=?, d=?, e=?, f=?, g=?", values);
  const TSpoolScan scan = ScanSpoolChunk(rec, true);
  ASSERT_EQ(scan.Queries.size(), 1u);
  EXPECT_FALSE(scan.Bad);
  const TSqlQueryRec& q = scan.Queries[0];
  EXPECT_EQ(q.QueryTxt, "update t set a=?, b=?, c=?, d=?, e=?, f=?, g=?");
  EXPECT_EQ(q.EndPos, rec.size());
  ASSERT_EQ(q.Values.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(q.Values[i].Kind(), values[i].Kind()) << i;
    EXPECT_EQ(q.Values[i].AsInteger(), values[i].AsInteger()) << i;
    EXPECT_EQ(q.Values[i].AsFloat(), values[i].AsFloat()) << i;
    EXPECT_EQ(q.Values[i].AsText(), values[i].AsText()) << i;
  }
}

TEST(SpoolRecord, RefusesWhatNoReaderWouldTake) {
  EXPECT_TRUE(EncodeSpoolRecord(TSqlQueryRec{std::string(kSpoolMaxData, 'x'), {}, 0}).has_value());
  EXPECT_FALSE(EncodeSpoolRecord(TSqlQueryRec{std::string(kSpoolMaxData + 1, 'x'), {}, 0}).has_value());
  EXPECT_FALSE(
      EncodeSpoolRecord(TSqlQueryRec{"x=?", {TFbValue(std::string(kSpoolMaxData, 'y'))}, 0}).has_value());
  EXPECT_FALSE(EncodeSpoolRecord(TSqlQueryRec{std::string("a\0b", 3), {}, 0}).has_value());
}

TEST(SpoolFile, IsCreatedWithItsFolderForTheOwnerOnly) {
  test::TTempFolder folder;
  const std::string path = folder.File("Last_Down/Queries.sav");
  AppendSpoolRecord(path, Record("A"));
  AppendSpoolRecord(path, Record("B"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFile(path), Record("A") + Record("B"));
}

// Five records; a damage function; the statements read back and whether the walk ended bad.
struct TDamageCase {
  const char* Name;
  void (*Damage)(std::vector<std::string>& Records, std::string& Prefix, std::string& Suffix);
  std::vector<std::string> Expected;
  bool Bad;
};

const TDamageCase kDamageCases[] = {
    {"intact", [](std::vector<std::string>&, std::string&, std::string&) {}, {"S1", "S2", "S3", "S4", "S5"}, false},
    {"crc flipped and huge length",
     [](std::vector<std::string>& R, std::string&, std::string&) {
       R[1][kSpoolCrcOffset] ^= 0x01;
       std::memcpy(R[3].data() + kSpoolLengthOffset, "\xFF\xFF\xFF\x7F", 4);
     },
     {"S1", "S3", "S5"},
     false},
    {"first kilobyte zeroed",
     [](std::vector<std::string>&, std::string& P, std::string&) { P.assign(1024, '\0'); },
     {"S1", "S2", "S3", "S4", "S5"},
     false},
    {"bad signature", [](std::vector<std::string>& R, std::string&, std::string&) { R[2][0] = 'X'; },
     {"S1", "S2", "S4", "S5"}, false},
    {"length just over the limit",
     [](std::vector<std::string>& R, std::string&, std::string&) {
       std::memcpy(R[0].data() + kSpoolLengthOffset, "\x01\x00\x01\x00", 4);
     },
     {"S2", "S3", "S4", "S5"},
     false},
    {"ends inside a cut record",
     [](std::vector<std::string>& R, std::string&, std::string&) { R[4].resize(R[4].size() - 1); },
     {"S1", "S2", "S3", "S4"},
     true},
    {"ends in garbage", [](std::vector<std::string>&, std::string&, std::string& S) { S = "garbage bytes"; },
     {"S1", "S2", "S3", "S4", "S5"}, true},
    {"values that do not decode",
     [](std::vector<std::string>& R, std::string&, std::string&) { R[2] = RawRecord(std::string("S3\0\x09", 4)); },
     {"S1", "S2", "S4", "S5"},
     false},
};

void PrintTo(const TDamageCase& Case, std::ostream* Out) { *Out << Case.Name; }

class SpoolDamage : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(SpoolDamage, IsReadPastBySignatureAndCrc) {
  std::vector<std::string> records;
  for (const char* s : {"S1", "S2", "S3", "S4", "S5"}) records.push_back(Record(s));
  std::string prefix, suffix;
  GetParam().Damage(records, prefix, suffix);
  std::string file = prefix;
  for (const std::string& r : records) file += r;
  file += suffix;
  const TSpoolScan scan = ScanSpoolChunk(file, true);
  EXPECT_THAT(Texts(scan), ElementsAreArray(GetParam().Expected));
  EXPECT_EQ(scan.Bad, GetParam().Bad);
  EXPECT_EQ(scan.Consumed, file.size());
}

INSTANTIATE_TEST_SUITE_P(Files, SpoolDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& Info) {
                           std::string name = Info.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A chunk cut anywhere keeps the cut record for the next chunk, and the next chunk, started
// there, yields exactly the rest.
TEST(SpoolChunks, CarryTheRecordTheirEndCuts) {
  std::string file;
  std::vector<std::string> all;
  for (int i = 0; i < 6; ++i) {
    all.push_back("statement " + std::to_string(i));
    file += Record(all.back(), {TFbValue(i)});
  }
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    const TSpoolScan first = ScanSpoolChunk(std::string_view(file).substr(0, cut), false);
    ASSERT_LE(first.Consumed, cut);
    const TSpoolScan rest = ScanSpoolChunk(std::string_view(file).substr(first.Consumed), true);
    std::vector<std::string> got = Texts(first);
    for (const std::string& t : Texts(rest)) got.push_back(t);
    ASSERT_THAT(got, ElementsAreArray(all)) << "cut at " << cut;
    EXPECT_FALSE(rest.Bad);
  }
}

TEST(SpoolChunks, TruncationAnywhereNeverInventsAStatement) {
  std::string file;
  for (int i = 0; i < 4; ++i) file += Record("q" + std::to_string(i));
  for (std::size_t len = 0; len <= file.size(); ++len) {
    const TSpoolScan scan = ScanSpoolChunk(std::string_view(file).substr(0, len), true);
    for (std::size_t i = 0; i < scan.Queries.size(); ++i) EXPECT_EQ(scan.Queries[i].QueryTxt, "q" + std::to_string(i));
    EXPECT_EQ(scan.Consumed, len);
  }
  EXPECT_THAT(Texts(ScanSpoolChunk(std::string(40, '\0'), true)), ElementsAre());
}

}  // namespace
}  // namespace qardoa::krn
