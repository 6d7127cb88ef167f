#include "framework/compress/compressors.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "framework/compress/synlz.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

std::string Compress(const std::string& data, TCompressor kind, bool* result = nullptr) {
  std::istringstream in(data);
  std::ostringstream out;
  const bool ok = CompressStream(in, out, kind);
  if (result) *result = ok;
  return out.str();
}

std::string Decompress(const std::string& data, TCompressor kind, bool* result = nullptr) {
  std::istringstream in(data);
  std::ostringstream out;
  const bool ok = DecompressStream(in, out, kind);
  if (result) *result = ok;
  return out.str();
}

// Text-like data with repeats (so matches occur) and some noise.
std::string Sample(std::size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n);
  const std::string words[] = {"alarm ", "zone 12 ", "armed ", "\x01\x02\x03", "guard post ", "AAAAAAAA"};
  while (s.size() < n) {
    if (rng() % 5 == 0) {
      s.push_back(static_cast<char>(rng()));
    } else {
      s += words[rng() % 6];
    }
  }
  s.resize(n);
  return s;
}

class ZipFileDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qardoa-compressors-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(Compressors, QrdgzOfAbcStartsWithSizeAndZlibHeader) {
  bool ok = false;
  const std::string packed = Compress("abc", cQrdgz, &ok);
  ASSERT_TRUE(ok);
  ASSERT_GE(packed.size(), 6u);
  EXPECT_EQ(packed.substr(0, 6), Bytes({3, 0, 0, 0, 0x78, 0x9C}));
  EXPECT_EQ(Decompress(packed, cQrdgz, &ok), "abc");
  EXPECT_TRUE(ok);
}

TEST(Compressors, EmptySourcesAnswerFalseAndWriteNothing) {
  for (TCompressor kind : {cQrdgz, cZip}) {
    bool ok = true;
    EXPECT_EQ(Compress("", kind, &ok), "") << HCompressor::ToString(kind);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Decompress("", kind, &ok), "") << HCompressor::ToString(kind);
    EXPECT_FALSE(ok);
  }
}

TEST(Compressors, SynLzEmptySourceGivesTheEmptyBlock) {
  bool ok = false;
  const std::string packed = Compress("", cSynLz, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(packed, Bytes({2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Decompress(packed, cSynLz, &ok), "");
  EXPECT_TRUE(ok);
}

TEST(Compressors, RoundTripsAtBlockBoundaries) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{11}, std::size_t{12},
                        std::size_t{32767}, std::size_t{32768}, std::size_t{1024 * 1024}}) {
    const std::string data = Sample(n, static_cast<unsigned>(n));
    for (TCompressor kind : {cQrdgz, cSynLz}) {
      if (n == 0 && kind == cQrdgz) continue;
      const std::string packed = Compress(data, kind);
      EXPECT_EQ(Decompress(packed, kind), data) << HCompressor::ToString(kind) << " n=" << n;
    }
  }
}

TEST(Compressors, SynLzHeaderHoldsTheSizeInOneOrTwoWords) {
  const std::string small = Compress(std::string(32767, 'x'), cSynLz);
  EXPECT_EQ(small.substr(4, 2), Bytes({0xFF, 0x7F}));
  std::string pattern;
  while (pattern.size() < 32768) pattern += "abcd";
  const std::string big = Compress(pattern, cSynLz);
  EXPECT_EQ(big.substr(4, 4), Bytes({0x00, 0x80, 0x01, 0x00}));
  // Repeats of period 3 and more compress: 32768 bytes fit in far less than a tenth.
  EXPECT_LT(big.size(), 32768u / 10);
}

TEST(Compressors, SynLzStoresLiteralsWithControlWordsForShortInput) {
  // Below the match guard everything is literal: size word, control word 0, bytes.
  EXPECT_EQ(Compress("abc", cSynLz), Bytes({9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(Compressors, SynLzCompressesRepeatsWithMatchTokens) {
  // Four literals, one match of 15 bytes back to position 0 (hash of "abc" 0x457 in the
  // high 12 bits, length 15 - 2 in the low 4), the last byte as a literal; control word
  // bit 4 marks the match.
  const std::string data = "abcdabcdabcdabcdabcd";
  const std::string packed = Compress(data, cSynLz);
  EXPECT_EQ(packed, Bytes({13, 0, 0, 0, 20, 0, 0x10, 0, 0, 0, 'a', 'b', 'c', 'd', 0x7D, 0x45, 'd'}));
  EXPECT_EQ(Decompress(packed, cSynLz), data);

  // A match of 35 bytes takes the long form: length byte 35 - 18 behind the hash word.
  std::string forty;
  for (int i = 0; i < 10; ++i) forty += "abcd";
  EXPECT_EQ(Compress(forty, cSynLz),
            Bytes({14, 0, 0, 0, 40, 0, 0x10, 0, 0, 0, 'a', 'b', 'c', 'd', 0x70, 0x45, 17, 'd'}));
  EXPECT_EQ(Decompress(Compress(forty, cSynLz), cSynLz), forty);
}

TEST(Compressors, SynLzRoundTripsRepeatsAndNoise) {
  std::string periodic;
  while (periodic.size() < 1024 * 1024 + 5) periodic += "0123456789abcdefghij";
  std::string noise(200000, '\0');
  std::mt19937 rng(11);
  for (auto& c : noise) c = static_cast<char>(rng());
  for (const std::string& data : {periodic, noise, periodic.substr(0, 40000) + noise + periodic.substr(0, 300)}) {
    const std::string packed = Compress(data, cSynLz);
    EXPECT_EQ(Decompress(packed, cSynLz), data) << data.size();
  }
}

TEST(Compressors, DamagedSynLzBlocksRaiseWithoutOverrun) {
  const std::string data = Sample(5000);
  const std::string packed = Compress(data, cSynLz);
  // Cut blocks, a length field beyond the source, and bit flips in every byte.
  EXPECT_THROW(Decompress(packed.substr(0, 3), cSynLz), ESynLzError);
  EXPECT_THROW(Decompress(packed.substr(0, packed.size() - 1), cSynLz), ESynLzError);
  std::string longer = packed;
  longer[0] = static_cast<char>(packed[0] + 1);
  EXPECT_THROW(Decompress(longer, cSynLz), ESynLzError);
  std::string negative = packed;
  negative[3] = static_cast<char>(0x80);
  EXPECT_THROW(Decompress(negative, cSynLz), ESynLzError);
  for (std::size_t i = 4; i < packed.size(); i += 7) {
    std::string bad = packed;
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    try {
      Decompress(bad, cSynLz);
    } catch (const ESynLzError&) {
    }
  }
}

TEST(Compressors, SynLzRefusesAStatedSizeNoBlockCanReach) {
  // A 10-byte block claiming 2 GiB is refused before anything is allocated.
  const std::string bomb = Bytes({10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'a', 'b'});
  EXPECT_THROW(Decompress(bomb, cSynLz), ESynLzError);
}

TEST(Compressors, DamagedQrdgzRaises) {
  const std::string packed = Compress(Sample(100000), cQrdgz);
  EXPECT_THROW(Decompress(packed.substr(0, packed.size() / 2), cQrdgz), EStreamReadError);
  std::string garbage = packed;
  for (std::size_t i = 6; i < 40; ++i) garbage[i] = static_cast<char>(0xFF);
  EXPECT_THROW(Decompress(garbage, cQrdgz), EDecompressionError);
  // Stated size beyond the data: the stream ends first.
  std::string more = Compress("abc", cQrdgz);
  more[0] = 4;
  EXPECT_THROW(Decompress(more, cQrdgz), EStreamReadError);
  EXPECT_THROW(Decompress(Bytes({1, 0}), cQrdgz), EStreamReadError);
  // A stated size of 2 GiB over three bytes of data: output goes out in bounded blocks
  // and the end of the data ends it.
  std::string huge = Compress("abc", cQrdgz);
  huge[0] = huge[1] = huge[2] = static_cast<char>(0xFF);
  huge[3] = 0x7F;
  EXPECT_THROW(Decompress(huge, cQrdgz), EStreamReadError);
  std::string negative = Compress("abc", cQrdgz);
  negative[3] = static_cast<char>(0x80);
  EXPECT_THROW(Decompress(negative, cQrdgz), EStreamReadError);
}

TEST(Compressors, QrdgzStopsAfterTheStatedSizeAndIgnoresTrailingBytes) {
  std::string packed = Compress("hello", cQrdgz) + "junk behind the stream";
  EXPECT_EQ(Decompress(packed, cQrdgz), "hello");
}

TEST(Compressors, ZipCompressWritesAPlainZlibStream) {
  const std::string packed = Compress("abc", cZip);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed.substr(0, 2), Bytes({0x78, 0x9C}));
}

TEST(Compressors, UnknownKindRaises) {
  std::istringstream in("abc");
  std::ostringstream out;
  const auto bad = static_cast<TCompressor>(9);
  EXPECT_THROW(CompressStream(in, out, bad), ECompressorNotFound);
  EXPECT_THROW(DecompressStream(in, out, bad), ECompressorNotFound);
  try {
    CompressToFile(in, "/nonexistent/x", "", nullptr, cQrdgz);
    FAIL();
  } catch (const ECompressorNotFound& e) {
    EXPECT_STREQ(e.what(), "qrdgz");
  }
  EXPECT_EQ(HCompressor::ToString(cSynLz), "lz");
  EXPECT_EQ(HCompressor::ToString(bad), "");
}

TEST_F(ZipFileDir, CompressToFileWritesOneNamedEntryWithComment) {
  const std::string data = Sample(3 * 1024 * 1024 + 17);
  const std::string name = (dir / "backup.fbk").string();
  std::istringstream in(data);
  std::vector<std::int32_t> percents;
  std::string progress_name;
  ASSERT_TRUE(CompressToFile(
      in, name, "DB backup 2024",
      [&](const std::string& f, std::int32_t p) {
        progress_name = f;
        percents.push_back(p);
      },
      cZip));
  EXPECT_FALSE(fs::exists(name));
  ASSERT_TRUE(fs::exists(name + ".zip"));
  EXPECT_EQ(progress_name, name + ".zip");
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  unzFile z = unzOpen64((name + ".zip").c_str());
  ASSERT_NE(z, nullptr);
  unz_global_info64 gi{};
  ASSERT_EQ(unzGetGlobalInfo64(z, &gi), UNZ_OK);
  EXPECT_EQ(gi.number_entry, 1u);
  char comment[64] = {};
  unzGetGlobalComment(z, comment, sizeof comment);
  EXPECT_STREQ(comment, "DB backup 2024");
  ASSERT_EQ(unzGoToFirstFile(z), UNZ_OK);
  char entry[64] = {};
  unz_file_info64 fi{};
  unzGetCurrentFileInfo64(z, &fi, entry, sizeof entry, nullptr, 0, nullptr, 0);
  EXPECT_STREQ(entry, "backup.fbk");
  EXPECT_EQ(fi.compression_method, 8u);
  unzClose(z);

  // The reader of cZip extracts the first entry.
  std::ifstream zin(name + ".zip", std::ios::binary);
  std::ostringstream out;
  ASSERT_TRUE(DecompressStream(zin, out, cZip));
  EXPECT_EQ(out.str(), data);
}

TEST_F(ZipFileDir, CompressToFileRefusesAnExistingFileAndReplacesAnOldArchive) {
  const std::string name = (dir / "db.fbk").string();
  std::ofstream(name) << "live";
  std::istringstream in("data");
  EXPECT_THROW(CompressToFile(in, name, "", nullptr, cZip), EFileAlreadyExistsException);
  EXPECT_FALSE(fs::exists(name + ".zip"));

  const std::string other = (dir / "other").string();
  std::ofstream(other + ".zip") << "stale bytes, not a zip";
  std::istringstream in2("fresh");
  ASSERT_TRUE(CompressToFile(in2, other, "", nullptr, cZip));
  std::ifstream zin(other + ".zip", std::ios::binary);
  std::ostringstream out;
  ASSERT_TRUE(DecompressStream(zin, out, cZip));
  EXPECT_EQ(out.str(), "fresh");
}

TEST(Compressors, DamagedZipRaises) {
  EXPECT_THROW(Decompress("this is not a zip archive at all", cZip), EDecompressionError);
}

TEST(DatasizeUnits, BytesAndTexts) {
  EXPECT_EQ(DatasizeToBytes(10, duMB), 10485760);
  EXPECT_EQ(DatasizeToBytes(65535, duTB), 72056494526300160LL);
  EXPECT_EQ(DatasizeToBytes(7, duB), 7);
  EXPECT_DOUBLE_EQ(DatasizeFromBytes(1536, duKB), 1.5);
  struct Case {
    std::int64_t bytes;
    TDatasizeUnit max;
    const char* text;
  } cases[] = {
      {1536, duTB, "1.5KB"},       {1024, duTB, "1024.0B"}, {1025, duTB, "1.0KB"},
      {5000000, duKB, "4882.8KB"}, {0, duTB, "0.0B"},       {3LL << 40, duTB, "3.0TB"},
      {5000000, duB, "5000000.0B"},
  };
  for (const auto& c : cases) EXPECT_EQ(DatasizeToStr(c.bytes, c.max), c.text) << c.bytes;
  EXPECT_EQ(HDatasizeUnit::ToString(duGB), "GB");
}

TEST(DatasizeUnits, UndefinedUnitRaises) {
  const auto bad = static_cast<TDatasizeUnit>(7);
  try {
    HDatasizeUnit::ToString(bad);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "DatasizeUnit = 7");
  }
  EXPECT_THROW(DatasizeToBytes(1, bad), Exception);
  EXPECT_THROW(DatasizeFromBytes(1, bad), Exception);
}

}  // namespace
}  // namespace qardoa
