#include "framework/archive/gnz_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "framework/archive/record_io.h"
#include "framework/compress/compressors.h"
#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveDir;

TObjParamsExt Value(std::int32_t idEvent, std::int32_t type = 8) {
  TObjParamsExt v;
  v.Id_Obj = 11;
  v.UID = "T42";
  v.Id_Event = idEvent;
  v.Dt = 45356.5;
  v.Par_Type = type;
  v.Par_Value = idEvent * 1000LL;
  return v;
}

std::string Entries(std::initializer_list<std::int32_t> ids) {
  std::ostringstream out;
  for (auto id : ids) HObjParamsExtIO::Write(Value(id), out, 67);
  return out.str();
}

std::string Unpacked(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  DecompressStream(in, out, cQrdgz);
  return out.str();
}

std::uint64_t Inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

const TDateTime kDay = EncodeDate(2024, 3, 5);

TEST(GnzName, PathsAndPattern) {
  EXPECT_EQ(TGnzFile::GetDir("/arch", kDay), "/arch/2024/03/05");
  EXPECT_EQ(TGnzFile::GetPath("/arch/", "T42", kDay), "/arch/2024/03/05/gps_Ev_2024_03_05_T42.gnz");
  std::string uid;
  TDateTime d = 0;
  ASSERT_TRUE(TGnzFile::Parse("GPS_EV_2024_03_05_unit_7.GNZ", uid, d));
  EXPECT_EQ(uid, "unit_7");
  EXPECT_EQ(d, kDay);
  EXPECT_FALSE(TGnzFile::Parse("gps_Ev_2024_03_05_T-42.gnz", uid, d));
  EXPECT_FALSE(TGnzFile::Parse("gps_Ev_2024_03_05_.gnz", uid, d));
  EXPECT_THROW(TGnzFile::Parse("gps_Ev_2023_02_29_T1.gnz", uid, d), Exception);
}

TEST(GnzName, UnitIdsThatCouldLeaveTheFolderAreRefused) {
  for (const std::string& uid : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                std::string("../x"), std::string("a\\b"), std::string("a\0b", 3)}) {
    EXPECT_THROW(TGnzFile::GetPath("/arch", uid, kDay), EInvalidPathException) << uid;
    EXPECT_THROW(TGnzFile(kDay, uid, "/nonexistent-root", "p"), EInvalidPathException) << uid;
  }
  EXPECT_EQ(TGnzFile::GetPath("/arch", "Т 42-x..y", kDay), "/arch/2024/03/05/gps_Ev_2024_03_05_Т 42-x..y.gnz");
}

TEST_F(ArchiveDir, NewArchiveHoldsThePackedHeader) {
  const fs::path path = root / "2024" / "03" / "05" / "gps_Ev_2024_03_05_T42.gnz";
  {
    TGnzFile f(kDay, "T42", rootText, "#7 replicator/3.8.3");
    EXPECT_EQ(f.Filename(), path.string());
    EXPECT_FALSE(f.Modified());
    EXPECT_EQ(f.InnerSize(), 0);
    EXPECT_EQ(f.LastId(), -1);
    TObjParamsExtArr arr{Value(1)};
    EXPECT_FALSE(f.Read(arr));
    EXPECT_EQ(arr.size(), 1u);
  }
  const auto raw = ReadBytes(path);
  ASSERT_GE(raw.size(), 6u);
  EXPECT_EQ(recio::Get<std::int32_t>(raw.data()), 126);
  EXPECT_EQ(raw[4], 0x78);
  const std::string image = Unpacked(path);
  ASSERT_EQ(image.size(), 126u);
  const auto* h = reinterpret_cast<const std::uint8_t*>(image.data());
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(recio::Get<std::int32_t>(h + 1), 0);
  EXPECT_EQ(recio::Get<std::int32_t>(h + 5), 67);
  EXPECT_EQ(recio::GetDouble(h + 9), kDay);
  EXPECT_EQ(recio::Get<std::int32_t>(h + 17), 0);
  EXPECT_EQ(recio::Get<std::int32_t>(h + 21), -1);
  EXPECT_EQ(h[25], 19);
  // Only the archive is left: no working copy, no pack file.
  EXPECT_EQ(Files(path.parent_path()).size(), 1u);
}

TEST_F(ArchiveDir, StreamAppendAddsWholeEntriesAndPacksAtClose) {
  std::string path;
  {
    TGnzFile f(kDay, "T42", rootText, "p");
    path = f.Filename();
    std::istringstream s(Entries({501, 502}));
    f.Append(s);
    EXPECT_EQ(f.Count(), 2);
    EXPECT_EQ(f.FirstId(), 501);
    EXPECT_EQ(f.LastId(), 502);
    EXPECT_EQ(f.InnerSize(), 134);
    EXPECT_TRUE(f.Modified());
    // The working copy sits beside the archive until the close.
    EXPECT_EQ(Files(fs::path(path).parent_path()).size(), 2u);
    f.Append(Value(503));
  }
  EXPECT_EQ(Files(fs::path(path).parent_path()).size(), 1u);
  TGnzFile r(path);
  EXPECT_EQ(r.UID(), "T42");
  EXPECT_EQ(r.Count(), 3);
  EXPECT_EQ(r.Date(), kDay);
  TObjParamsExtArr arr;
  ASSERT_TRUE(r.Read(arr));
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(arr[0], Value(501));
  EXPECT_EQ(arr[2], Value(503));
}

TEST_F(ArchiveDir, BadStreamSizeIsRefusedAndChangesNothing) {
  std::string path;
  {
    TGnzFile f(kDay, "T42", rootText, "p");
    path = f.Filename();
  }
  const auto before = ReadBytes(path);
  {
    TGnzFile f(path);
    std::istringstream s(std::string(100, 'x'));
    try {
      f.Append(s);
      FAIL();
    } catch (const EStreamFormatException& e) {
      EXPECT_STREQ(e.what(), "Bad size (!%67) 100");
    }
    EXPECT_EQ(f.Count(), 0);
    EXPECT_FALSE(f.Modified());
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ArchiveDir, PackingReplacesTheArchiveByRename) {
  TGnzFile f(kDay, "T42", rootText, "p");
  const fs::path path = f.Filename();
  const auto inode = Inode(path);
  f.Flush();  // nothing changed: nothing written
  EXPECT_EQ(Inode(path), inode);
  f.Append(Value(1));
  f.Flush();
  EXPECT_NE(Inode(path), inode);
  EXPECT_FALSE(f.Modified());
  EXPECT_EQ(Unpacked(path).size(), 126u + 67);
  EXPECT_EQ(f.Size(), static_cast<std::int64_t>(fs::file_size(path)));
  EXPECT_EQ(Files(path.parent_path()).size(), 2u);  // archive and working copy, no pack file
}

TEST_F(ArchiveDir, AFailedPackKeepsTheWorkingCopy) {
  fs::path dir;
  {
    TGnzFile f(kDay, "T42", rootText, "p");
    dir = fs::path(f.Filename()).parent_path();
    f.Append(Value(1));
    // Something took the archive's place: the packed image cannot be renamed over it.
    fs::remove(f.Filename());
    fs::create_directory(f.Filename());
    EXPECT_THROW(f.Flush(), ESystemException);
    EXPECT_TRUE(f.Modified());
  }
  std::size_t copies = 0;
  for (const auto& p : Files(dir)) {
    if (fs::is_regular_file(p)) {
      ++copies;
      EXPECT_EQ(fs::file_size(p), 126u + 67) << p;
    }
  }
  EXPECT_EQ(copies, 1u);
}

// Working copies and packed images whose writer is gone are removed when the archive is next
// opened; those of a writer that still has the archive open stay, even in the same process.
TEST_F(ArchiveDir, OpeningSweepsLeftoversOfGoneWritersOnly) {
  { TGnzFile(kDay, "T42", rootText, "p").Append(Value(1)); }
  const std::string path = TGnzFile::GetPath(rootText, "T42", kDay);
  const fs::path dir = fs::path(path).parent_path();
  const std::string copy = path + "~0123456789ABCDEF0123456789ABCDEF";
  const std::string pack = path + "~FEDCBA9876543210FEDCBA9876543210.tmp";
  const std::string foreign = path + "~notours";
  for (const std::string& leftover : {copy, pack, foreign}) std::ofstream(leftover) << "x";

  TGnzFile writer(path);
  const auto writerFiles = Files(dir);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(pack));
  EXPECT_TRUE(fs::exists(foreign));
  ASSERT_EQ(writerFiles.size(), 3u);  // archive, foreign file, the writer's own copy
  {
    TGnzFile reader(path);
    for (const auto& p : writerFiles) EXPECT_TRUE(fs::exists(p)) << p;
  }
  writer.Append(Value(2));
  writer.Flush();
  TGnzFile check(path);
  EXPECT_EQ(check.InnerSize(), 2 * 67);
}

std::vector<std::uint8_t> Pack(const std::string& image) {
  std::istringstream in(image);
  std::ostringstream out;
  if (!image.empty()) CompressStream(in, out, cQrdgz);
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

std::string HeaderImage(std::int32_t sizeRec) {
  std::string h(126, '\0');
  recio::Put(reinterpret_cast<std::uint8_t*>(h.data()) + 5, sizeRec);
  recio::PutDouble(reinterpret_cast<std::uint8_t*>(h.data()) + 9, kDay);
  return h;
}

TEST_F(ArchiveDir, StoredSizesOnOpening) {
  const fs::path p = root / "gps_Ev_2024_03_05_T1.gnz";
  // 950 is taken as 67.
  WriteBytes(p, Pack(HeaderImage(950) + Entries({7})));
  {
    TGnzFile f(p.string());
    TObjParamsExtArr arr;
    ASSERT_TRUE(f.Read(arr));
    EXPECT_EQ(arr.at(0), Value(7));
  }
  // Trailing bytes behind the zlib stream are ignored.
  auto withTail = Pack(HeaderImage(67) + Entries({8}));
  withTail.insert(withTail.end(), {1, 2, 3, 4, 5});
  WriteBytes(p, withTail);
  EXPECT_EQ(TGnzFile(p.string()).InnerSize(), 67);

  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {{{}, "TGnzFile [header=0]"}, {Pack(HeaderImage(66)), "TGnzFile [header=66]"}};
  for (const auto& c : cases) {
    WriteBytes(p, c.bytes);
    try {
      TGnzFile f(p.string());
      FAIL() << c.message;
    } catch (const EUnknownFileFormatException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(Files(root).size(), 1u) << "working copy left behind";
  }
}

TEST_F(ArchiveDir, DamagedOrMisnamedArchivesRaise) {
  const fs::path p = root / "gps_Ev_2024_03_05_T1.gnz";
  auto cut = Pack(HeaderImage(67) + Entries({1, 2, 3}));
  cut.resize(cut.size() / 2);
  WriteBytes(p, cut);
  EXPECT_THROW(TGnzFile(p.string()), EStreamReadError);
  EXPECT_EQ(Files(root).size(), 1u);

  EXPECT_THROW(TGnzFile((root / "gps_Ev_2024_03_05_T9.gnz").string()), EFileNotFoundException);

  // A unit id with a dash is written, but its name is no archive name.
  std::string path;
  {
    TGnzFile f(kDay, "T-42", rootText, "p");
    path = f.Filename();
  }
  try {
    TGnzFile again(path);
    FAIL();
  } catch (const EFileFormatException& e) {
    EXPECT_STREQ(e.what(), "Filename parse failed");
  }
}

}  // namespace
}  // namespace qardoa
