#include "framework/archive/ual_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "framework/archive/record_io.h"
#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveDir;

const TDateTime kOneDay = EncodeDate(2024, 3, 5);

TUseract Action(std::int32_t id) {
  return TUseract::Create(id, kOneDay + 0.5, 7, 3, "ПУЛЬТ-1", 12, "Оператор", "Снятие с охраны");
}

std::vector<std::int32_t> ReadIds(TUalFile& f) {
  std::vector<std::int32_t> ids;
  f.Rewind();
  TUseract a;
  while (f.Read(a)) ids.push_back(a.Id);
  return ids;
}

TUalHeader StoredHeader(const fs::path& p) {
  const auto b = ArchiveDir::ReadBytes(p);
  return TUalHeader::Decode(std::span<const std::uint8_t, ual::HeaderSize>(b.data(), ual::HeaderSize));
}

TEST(UalRecord, Layout) {
  std::array<std::uint8_t, ual::RecordSize> r{};
  TUseract a = Action(0x11223344);
  a.HostName = std::string(40, 'h');
  a.UserName = std::string(50, 'u');
  ual::EncodeRecord(a, r);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[0]), 0x11223344);
  EXPECT_EQ(recio::GetDouble(&r[4]), kOneDay + 0.5);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[12]), 7);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[16]), 3);
  EXPECT_EQ(r[20], 30);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[51]), 12);
  EXPECT_EQ(r[55], 40);
  EXPECT_EQ(r[96], 15);     // "Снятие с охраны" in 1251
  EXPECT_EQ(r[97], 0xD1);   // С
  const TUseract back = ual::DecodeRecord(r);
  EXPECT_EQ(back.HostName, std::string(30, 'h'));
  EXPECT_EQ(back.UserName, std::string(40, 'u'));
  EXPECT_EQ(back.Descr, "Снятие с охраны");
}

TEST(UalName, PathAndPattern) {
  EXPECT_EQ(TUalFile::GetPath("/arch/", kOneDay), "/arch/2024/03/Ua_2024_03_05.ual");
  EXPECT_EQ(TUalFile::GetPath("/arch", kOneDay), "/arch2024/03/Ua_2024_03_05.ual");  // root used as given
  TDateTime d = 0;
  EXPECT_TRUE(TUalFile::Parse("/a/UA_2024_03_05.UAL", d));
  EXPECT_EQ(d, kOneDay);
  EXPECT_FALSE(TUalFile::Parse("Ua_2024_03_05.anf", d));
  EXPECT_THROW(TUalFile::Parse("Ua_2024_02_30.ual", d), Exception);
}

TEST_F(ArchiveDir, NewFileAndAppendRules) {
  const fs::path p = root / "2024" / "03" / "Ua_2024_03_05.ual";
  {
    TUalFile f(kOneDay, rootText, "#7 replicator/3.8.3");
    EXPECT_EQ(f.Filename(), p.string());
    EXPECT_EQ(f.Size(), 125);
  }
  TUalHeader h = StoredHeader(p);
  EXPECT_EQ(h.SizeRec, 297);
  EXPECT_EQ(h.FirstId, -1);
  EXPECT_EQ(h.LastId, -1);
  EXPECT_EQ(h.Date, kOneDay);
  EXPECT_EQ(h.PultName(), "#7 replicator/3.8.3");
  {
    TUalFile f(kOneDay, rootText, "ignored");
    EXPECT_TRUE(f.Append(Action(0)));  // 0 is above -1
    EXPECT_TRUE(f.Append(Action(10)));
    EXPECT_TRUE(f.Append(Action(12)));
    EXPECT_FALSE(f.Append(Action(11)));
    EXPECT_TRUE(f.Modified());
  }
  h = StoredHeader(p);
  EXPECT_EQ(h.Count, 3);
  EXPECT_EQ(h.FirstId, 0);
  EXPECT_EQ(h.LastId, 12);
  EXPECT_EQ(fs::file_size(p), 125u + 3 * 297);
  TUalFile r(p.string());
  EXPECT_EQ(ReadIds(r), (std::vector<std::int32_t>{0, 10, 12}));
  TUseract a;
  r.Rewind();
  ASSERT_TRUE(r.Read(a));
  EXPECT_EQ(a, Action(0));
}

TEST_F(ArchiveDir, OneRecordReadsOnceAndMissingFilesRaise) {
  { TUalFile(kOneDay, rootText, "p").Append(Action(5)); }
  TUalFile f(TUalFile::GetPath(rootText, kOneDay));
  f.Rewind();
  TUseract a;
  EXPECT_TRUE(f.Read(a));
  EXPECT_EQ(a.Id, 5);
  EXPECT_FALSE(f.Read(a));
  EXPECT_EQ(a, TUseract{});
  try {
    TUalFile missing((root / "Ua_2024_01_01.ual").string());
    FAIL();
  } catch (const EFileNotFoundException& e) {
    EXPECT_EQ(std::string(e.what()), (root / "Ua_2024_01_01.ual").string());
  }
}

TEST_F(ArchiveDir, AReaderNeverWritesItsStaleHeaderBack) {
  const std::string path = TUalFile::GetPath(rootText, kOneDay);
  { TUalFile(kOneDay, rootText, "p").Append(Action(1)); }
  {
    TUalFile reader(path);
    {
      TUalFile writer(kOneDay, rootText, "p");
      EXPECT_TRUE(writer.Append(Action(2)));
    }
    EXPECT_EQ(ReadIds(reader), (std::vector<std::int32_t>{1, 2}));
  }
  const TUalHeader h = StoredHeader(path);
  EXPECT_EQ(h.Count, 2);
  EXPECT_EQ(h.LastId, 2);
}

TEST_F(ArchiveDir, AWriterRecoversWhatADeadWriterLeft) {
  const fs::path p = root / "2024" / "03" / "Ua_2024_03_05.ual";
  { TUalFile(kOneDay, rootText, "p").Append(Action(1)); }  // stored: count 1, ids 1
  // The next session appended 2 and 3, died inside 4 and never wrote its header.
  auto bytes = ReadBytes(p);
  for (std::int32_t id : {2, 3, 4}) {
    std::array<std::uint8_t, ual::RecordSize> r{};
    ual::EncodeRecord(Action(id), r);
    bytes.insert(bytes.end(), r.begin(), id == 4 ? r.begin() + 100 : r.end());
  }
  WriteBytes(p, bytes);
  {
    TUalFile reader(p.string());
    EXPECT_EQ(ReadIds(reader), (std::vector<std::int32_t>{1, 2, 3}));
  }
  EXPECT_EQ(ReadBytes(p), bytes);  // a reader changes nothing
  {
    TUalFile writer(kOneDay, rootText, "p");
    EXPECT_EQ(writer.Size(), 125 + 3 * 297);
    EXPECT_EQ(writer.Header().Count, 3);
    EXPECT_EQ(writer.Header().LastId, 3);
    EXPECT_FALSE(writer.Append(Action(3)));
    EXPECT_TRUE(writer.Append(Action(4)));
  }
  TUalFile r(p.string());
  EXPECT_EQ(ReadIds(r), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(StoredHeader(p).Count, 4);
  EXPECT_EQ(StoredHeader(p).FirstId, 1);
}

// A file cut inside its header: an append landed inside the header and was overwritten by
// it when the writer closed.
TEST_F(ArchiveDir, AHeaderCutShortIsMadeWholeBeforeAnAppend) {
  const fs::path p = root / "2024" / "03" / "Ua_2024_03_05.ual";
  { TUalFile(kOneDay, rootText, "p").Append(Action(1)); }
  auto bytes = ReadBytes(p);
  bytes.resize(90);
  WriteBytes(p, bytes);
  { TUalFile reader(p.string()); }
  EXPECT_EQ(ReadBytes(p), bytes);  // an open that only reads changes nothing
  {
    TUalFile writer(kOneDay, rootText, "p");
    EXPECT_EQ(writer.Size(), 125);
    EXPECT_TRUE(writer.Append(Action(2)));
  }
  TUalFile r(p.string());
  EXPECT_EQ(ReadIds(r), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(StoredHeader(p).LastId, 2);
}

// The stored count comes from the file; one at its top must not wrap on an append.
TEST_F(ArchiveDir, UalStoredCountAtItsTopStaysThere) {
  const fs::path p = root / "Ua_2024_03_05.ual";
  TUalHeader h;
  h.Count = INT32_MAX;
  h.SizeRec = 297;
  h.FirstId = h.LastId = 1;
  std::vector<std::uint8_t> b(125);
  h.Encode(std::span<std::uint8_t, ual::HeaderSize>(b.data(), ual::HeaderSize));
  WriteBytes(p, b);
  {
    TUalFile f(p.string());
    EXPECT_TRUE(f.Append(Action(2)));
    EXPECT_EQ(f.Header().Count, INT32_MAX);
  }
  EXPECT_EQ(StoredHeader(p).Count, INT32_MAX);
  EXPECT_EQ(StoredHeader(p).LastId, 2);
}

// Whichever read-write open appends after a dead writer, the torn record is cut, count and
// ids come from the records, a repeated id is refused and the file stays aligned.
TEST_F(ArchiveDir, EveryOpenRepairsWhatADeadWriterLeftTheSameWay) {
  const fs::path p = root / "2024" / "03" / "Ua_2024_03_05.ual";
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<TUalFile>()>>> opens = {
      {"by date", [&] { return std::make_unique<TUalFile>(kOneDay, rootText, "p"); }},
      {"by file name", [&] { return std::make_unique<TUalFile>(p.string()); }},
  };
  std::vector<std::vector<std::uint8_t>> results;
  for (const auto& [how, open] : opens) {
    SCOPED_TRACE(how);
    fs::remove_all(root / "2024");
    { TUalFile(kOneDay, rootText, "p").Append(Action(1)); }
    auto bytes = ReadBytes(p);
    for (std::int32_t id : {2, 3, 4}) {
      std::array<std::uint8_t, ual::RecordSize> r{};
      ual::EncodeRecord(Action(id), r);
      bytes.insert(bytes.end(), r.begin(), id == 4 ? r.begin() + 100 : r.end());
    }
    WriteBytes(p, bytes);
    {
      auto f = open();
      EXPECT_EQ(f->Header().Count, 3);
      EXPECT_EQ(f->Header().FirstId, 1);
      EXPECT_EQ(f->Header().LastId, 3);
      EXPECT_FALSE(f->Append(Action(3)));
      EXPECT_TRUE(f->Append(Action(4)));
      EXPECT_EQ(f->Size(), 125 + 4 * 297);
    }
    TUalFile r(p.string());
    EXPECT_EQ(ReadIds(r), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(StoredHeader(p).Count, 4);
    EXPECT_EQ(StoredHeader(p).LastId, 4);
    results.push_back(ReadBytes(p));
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(ArchiveDir, ForeignRecordSizeReadsAndAppendsNothing) {
  const fs::path p = root / "Ua_2024_03_05.ual";
  TUalHeader h;
  h.SizeRec = 300;
  h.FirstId = h.LastId = -1;
  std::vector<std::uint8_t> b(125 + 600);
  h.Encode(std::span<std::uint8_t, ual::HeaderSize>(b.data(), ual::HeaderSize));
  WriteBytes(p, b);
  {
    TUalFile f(p.string());
    f.Rewind();
    TUseract a;
    EXPECT_FALSE(f.Read(a));
    f.Stepfwd();
    EXPECT_FALSE(f.Append(Action(1)));
    EXPECT_EQ(f.Header().Count, 0);
    EXPECT_EQ(f.Header().LastId, -1);
  }
  EXPECT_EQ(ReadBytes(p), b);
}

}  // namespace
}  // namespace qardoa
