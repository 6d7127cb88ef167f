#include "framework/archive/anf_file.h"

#include <gtest/gtest.h>

#include "framework/archive/record_io.h"
#include "framework/compress/compressors.h"
#include "framework/system/qardoa_app.h"
#include "framework/testing/archive_test_util.h"

namespace qardoa {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveDir;

TEvdata Event(std::uint32_t id, std::int32_t zone = 4) {
  return TEvdata::Create(EncodeDateTime(2024, 3, 5, 10, 20, 30, 0), id, 70 + static_cast<std::int32_t>(id), 1101,
                         0x20000001, 9, 8, 7, 6, 1234, zone, "Тревога", "Иванов И.И.", "Оператор", "Зона 4",
                         "доп", "доп2");
}

std::vector<std::uint8_t> Header(std::int32_t sizeRec, TDateTime date, const std::string& father,
                                 std::int32_t count = 0, std::uint32_t first = 0, std::uint32_t last = 0) {
  TAnfHeader h;
  h.fCount = count;
  h.fSizeRec = sizeRec;
  h.fDate = date;
  h.fFirstId = first;
  h.fLastId = last;
  h.SetFather(father);
  std::vector<std::uint8_t> b(anf::HeaderSize);
  h.Encode(std::span<std::uint8_t, anf::HeaderSize>(b.data(), anf::HeaderSize));
  return b;
}

void AddRecord(std::vector<std::uint8_t>& file, const TEvdata& e, std::size_t size) {
  std::vector<std::uint8_t> r(size);
  anf::EncodeRecord(e, r);
  file.insert(file.end(), r.begin(), r.end());
}

std::vector<std::uint32_t> ReadIds(TAnfFile& f) {
  std::vector<std::uint32_t> ids;
  f.Rewind();
  TEvdata e;
  while (f.Read(e)) ids.push_back(e.Id);
  return ids;
}

TEST(AnfRecord, FieldsLandAtTheirOffsets) {
  const TEvdata e = Event(0x01020304, -7);
  std::vector<std::uint8_t> r(954);
  anf::EncodeRecord(e, r);
  EXPECT_EQ(recio::Get<std::uint32_t>(&r[0]), 0x01020304u);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[4]), 1234);
  EXPECT_EQ(recio::GetDouble(&r[8]), e.DateTime);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[16]), 1101);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[20]), 6);           // ID_CUST
  EXPECT_EQ(recio::Get<std::int32_t>(&r[24]), 0x20000001);  // EV_CLASS
  EXPECT_EQ(recio::Get<std::int32_t>(&r[28]), 7);           // OBJ_ID
  EXPECT_EQ(recio::Get<std::int32_t>(&r[32]), 8);           // USER_ID
  EXPECT_EQ(recio::Get<std::int32_t>(&r[36]), 70 + 0x01020304);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[40]), 9);  // ID_XO
  EXPECT_EQ(r[44], 7);                             // "Тревога" in 1251: 7 bytes
  EXPECT_EQ(r[45], 0xD2);
  EXPECT_EQ(r[245], 6);  // "Зона 4"
  EXPECT_EQ(r[548], 11);
  EXPECT_EQ(recio::Get<std::int32_t>(&r[950]), -7);  // ZONENUM
  EXPECT_EQ(anf::DecodeRecord(r), e);

  std::vector<std::uint8_t> old(950);
  anf::EncodeRecord(e, old);
  TEvdata back = anf::DecodeRecord(old);
  EXPECT_EQ(back.ZoneNum, -1);
  back.ZoneNum = e.ZoneNum;
  EXPECT_EQ(back, e);
}

TEST(AnfRecord, TextsAreCutToTheirFieldCapacity) {
  TEvdata e = Event(1);
  const std::string text(150, 'x');
  e.Obj_Name = text;   // string[100]
  e.Code_Name = text;  // string[200]
  std::vector<std::uint8_t> r(954);
  anf::EncodeRecord(e, r);
  const TEvdata back = anf::DecodeRecord(r);
  EXPECT_EQ(back.Obj_Name, text.substr(0, 100));
  EXPECT_EQ(back.Code_Name, text);
}

TEST(AnfName, PatternsAndCalendar) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"EV_2024_03_05.ANF", true},   {"/x/Ev_2024_03_05.anf", true}, {"Ev_2024_13_05.anf", false},
      {"Ev_2024_03_32.anf", false},  {"Ev_2024_03_05.anf.bak", false}, {"Ev_2024_03_05xanf", true},
      {"Ev_2024_3_5.anf", false},    {"Ua_2024_03_05.ual", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TAnfFile::IsValid(c.name), c.valid) << c.name;

  TDateTime d = 0;
  ASSERT_TRUE(TAnfFile::Parse("/arch/2024/03/Ev_2024_03_05.anf", d));
  EXPECT_EQ(d, EncodeDate(2024, 3, 5));
  EXPECT_FALSE(TAnfFile::Parse("Ev_2024_00_05.anf", d));
  EXPECT_THROW(TAnfFile::Parse("Ev_2023_02_29.anf", d), Exception);
  EXPECT_THROW(TAnfFile::Parse("Ev_2024_04_31.anf", d), Exception);
  EXPECT_EQ(TAnfFile::GetPath("/arch", EncodeDate(2024, 3, 5)), "/arch/2024/03/Ev_2024_03_05.anf");
  EXPECT_EQ(TAnfFile::GetPath("/arch/", EncodeDateTime(2024, 12, 31, 23, 59, 59, 999)),
            "/arch/2024/12/Ev_2024_12_31.anf");
}

TEST_F(ArchiveDir, DayFileIsCreatedWithItsFolders) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  const fs::path path = root / "2024" / "03" / "Ev_2024_03_05.anf";
  {
    TAnfFile f(day, rootText);
    EXPECT_EQ(f.Filename(), path.string());
    EXPECT_EQ(f.Size(), 126);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_EQ(f.FirstId(), 0u);
    EXPECT_EQ(f.LastId(), 0u);
    EXPECT_EQ(f.Date(), day);
    EXPECT_EQ(f.Father(), QardoApp::Info(true));
    EXPECT_FALSE(f.Append(Event(0)));  // 0 is not above the last id 0
    EXPECT_FALSE(f.Modified());
  }
  const auto bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 126u);
  const TAnfHeader h = TAnfHeader::Decode(std::span<const std::uint8_t, 126>(bytes.data(), 126));
  EXPECT_EQ(h.fSizeRec, 954);
  EXPECT_EQ(h.fCount, 0);
  EXPECT_EQ(h.fDate, day);
  EXPECT_EQ(bytes[0], 0);  // fClose
}

TEST_F(ArchiveDir, AppendKeepsIdsAscendingAndWritesTheHeaderAtClose) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  std::string path;
  {
    TAnfFile f(day, rootText);
    path = f.Filename();
    EXPECT_TRUE(f.Append(Event(5)));
    EXPECT_TRUE(f.Append(Event(7)));
    EXPECT_FALSE(f.Append(Event(6)));
    EXPECT_TRUE(f.Append(Event(8)));
    EXPECT_EQ(f.Count(), 3);
    EXPECT_EQ(f.FirstId(), 5u);
    EXPECT_EQ(f.LastId(), 8u);
    EXPECT_TRUE(f.Modified());
    // The stored header lags until the close.
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(recio::Get<std::int32_t>(&bytes[1]), 0);
  }
  EXPECT_EQ(fs::file_size(path), 126u + 3 * 954);
  TAnfFile r(path, true);
  EXPECT_EQ(r.Count(), 3);
  EXPECT_EQ(r.FirstId(), 5u);
  EXPECT_EQ(r.LastId(), 8u);
  EXPECT_EQ(ReadIds(r), (std::vector<std::uint32_t>{5, 7, 8}));
  TEvdata e;
  ASSERT_TRUE(r.Read(1, e));
  EXPECT_EQ(e, Event(7));
  TAnfHeader copy;
  copy.Load(r);
  TAnfHeader other;
  other.fCount = 3;
  other.fFirstId = 5;
  other.fLastId = 8;
  EXPECT_TRUE(copy.Equals(other));
  EXPECT_THROW(r.Append(Event(9)), EStreamWriteError);
  try {
    r.Append(Event(9));
  } catch (const EStreamWriteError& ex) {
    EXPECT_EQ(std::string(ex.what()), "Read-only mode of \"" + path + "\"");
  }
  // A second writer session goes on behind the records.
  {
    TAnfFile w(day, rootText);
    EXPECT_FALSE(w.Append(Event(8)));
    EXPECT_TRUE(w.Append(Event(20)));
  }
  TAnfFile again(path, true);
  EXPECT_EQ(ReadIds(again), (std::vector<std::uint32_t>{5, 7, 8, 20}));
  EXPECT_EQ(again.Count(), 4);
}

TEST_F(ArchiveDir, SeekAndNumberedReadStayInsideTheRecords) {
  TAnfFile f(EncodeDate(2024, 3, 5), rootText);
  for (std::uint32_t id = 1; id <= 3; ++id) f.Append(Event(id));
  EXPECT_TRUE(f.Seek(2));
  EXPECT_FALSE(f.Seek(3));  // the record count
  EXPECT_FALSE(f.Seek(-1));
  EXPECT_FALSE(f.Seek(2147483647));
  TEvdata e;
  EXPECT_TRUE(f.Read(0, e));
  EXPECT_EQ(e.Id, 1u);
  EXPECT_FALSE(f.Read(3, e));
  EXPECT_FALSE(f.Read(-5, e));
  EXPECT_FALSE(f.Read(2147483647, e));
  EXPECT_TRUE(f.Seek(2));
  ASSERT_TRUE(f.Read(e));
  EXPECT_EQ(e.Id, 3u);
  EXPECT_FALSE(f.Read(e));
}

TEST_F(ArchiveDir, ShortFilesAreEmptyAndAHeaderOnlyFileOpens) {
  for (std::size_t size : {0u, 100u, 125u}) {
    const fs::path p = root / "Ev_2024_03_05.anf";
    WriteBytes(p, std::vector<std::uint8_t>(size, 1));
    try {
      TAnfFile f(p.string(), true);
      FAIL() << size;
    } catch (const EAnfFileEmptyException& e) {
      EXPECT_EQ(std::string(e.what()), p.string() + "=0");
    }
  }
  const fs::path p = root / "Ev_2024_03_06.anf";
  WriteBytes(p, Header(954, EncodeDate(2024, 3, 6), "x"));
  TAnfFile f(p.string(), true);
  TEvdata e;
  EXPECT_FALSE(f.Read(e));
  f.Validate();
  EXPECT_THROW(TAnfFile((root / "missing.anf").string(), true), EFileNotFoundException);
}

TEST_F(ArchiveDir, LegacyFilesKeepTheirRecordSize) {
  const fs::path p = root / "2019" / "01" / "Ev_2019_01_02.anf";
  std::vector<std::uint8_t> file = Header(950, EncodeDate(2019, 1, 2), "old", 1, 3, 3);
  AddRecord(file, Event(3), 950);
  WriteBytes(p, file);
  {
    TAnfFile f(EncodeDate(2019, 1, 2), rootText);
    EXPECT_TRUE(f.Append(Event(4)));
  }
  EXPECT_EQ(fs::file_size(p), 126u + 2 * 950);
  TAnfFile r(p.string(), true);
  TEvdata e;
  ASSERT_TRUE(r.Read(1, e));
  EXPECT_EQ(e.Id, 4u);
  EXPECT_EQ(e.ZoneNum, -1);
  EXPECT_EQ(e.Add_Info2, "доп2");
}

// The stored count comes from the file; one at its top must not wrap on an append.
TEST_F(ArchiveDir, AnfStoredCountAtItsTopStaysThere) {
  const fs::path p = root / "Ev_2024_03_05.anf";
  WriteBytes(p, Header(954, EncodeDate(2024, 3, 5), "x", INT32_MAX, 1, 1));
  {
    TAnfFile f(p.string(), false);
    f.Stepfwd();
    EXPECT_TRUE(f.Append(Event(2)));
    EXPECT_EQ(f.Count(), INT32_MAX);
  }
  TAnfFile f(p.string(), true);
  EXPECT_EQ(f.Count(), INT32_MAX);
  EXPECT_EQ(f.LastId(), 2u);
}

TEST_F(ArchiveDir, UnsupportedRecordSizeReadsNothing) {
  const fs::path p = root / "Ev_2024_03_05.anf";
  std::vector<std::uint8_t> file = Header(1324, EncodeDate(2024, 3, 5), "x");
  file.resize(126 + 2 * 1324, 0);
  WriteBytes(p, file);
  TAnfFile f(p.string(), false);
  TEvdata e;
  f.Rewind();
  EXPECT_FALSE(f.Read(e));
  try {
    f.Read(0, e);
    FAIL();
  } catch (const EStreamReadError& ex) {
    EXPECT_EQ(std::string(ex.what()), "Failed to read event from \"" + p.string() + "\":126");
  }
  f.Stepfwd();
  try {
    f.Append(Event(1));
    FAIL();
  } catch (const EStreamWriteError& ex) {
    EXPECT_EQ(std::string(ex.what()), "Failed to write event#1 to \"" + p.string() + "\"");
  }
  EXPECT_EQ(fs::file_size(p), 126u + 2 * 1324);
}

TEST_F(ArchiveDir, ValidateComparesTheHeaderDateWithTheName) {
  const fs::path odd = root / "events.anf";
  WriteBytes(odd, Header(954, 0, "x"));
  TAnfFile(odd.string(), true).Validate();  // not a day-file name: no check

  const fs::path p = root / "Ev_2024_03_05.anf";
  WriteBytes(p, Header(954, 0, "#7 replicator/3.8.3.9/x"));
  try {
    TAnfFile(p.string(), true).Validate();
    FAIL();
  } catch (const EAnfFileInvalidException& e) {
    EXPECT_EQ(std::string(e.what()), p.string() + " (header.date<30.12.1899> != 05.03.2024)");
  }
}

TEST_F(ArchiveDir, OldWriterDateIsRepairedOnce) {
  const fs::path p = root / "Ev_2024_03_05.anf";
  const std::string writer = "#7 replicator/3.8.0 (5)/build";
  const auto original = Header(954, 0, writer);

  // Read-only: the object sees the repair, the disk does not change.
  WriteBytes(p, original);
  {
    TAnfFile f(p.string(), true);
    EXPECT_EQ(f.Date(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(f.Father(), writer + "+d0f");
    f.Validate();
  }
  EXPECT_EQ(ReadBytes(p), original);

  // Read-write: stored.
  {
    TAnfFile f(p.string(), false);
    EXPECT_EQ(f.Date(), EncodeDate(2024, 3, 5));
  }
  TAnfFile stored(p.string(), true);
  EXPECT_EQ(stored.Father(), writer + "+d0f");
  TAnfHeader h;
  stored.Read(h);
  EXPECT_EQ(h.fDate, EncodeDate(2024, 3, 5));

  struct Case {
    const char* father;
    bool repaired;
  } cases[] = {
      {"#7 replicator/3.8.0 (9)/build", false},     {"#7 replicator/3.8.0 (5)/b+d0f", false},
      {"#7 replicator/3.7.2 (36)/b", true},         {"#7 replicator/3.7.2 (37)/b", false},
      {"x #7 replicator/3.8.0 (1) y", true},        {"#7 Replicator/3.8.0 (1)", false},
  };
  for (const auto& c : cases) {
    WriteBytes(p, Header(954, 0, c.father));
    { TAnfFile f(p.string(), false); }
    TAnfFile r(p.string(), true);
    EXPECT_EQ(r.Date() != 0, c.repaired) << c.father;
  }
}

TEST_F(ArchiveDir, TornLastRecordIsNeverReadAndAWriterRecoversTheFile) {
  // A writer created the file, appended three records and died in the fourth: the
  // stored header still says nothing was appended.
  const TDateTime day = EncodeDate(2024, 3, 5);
  const fs::path p = root / "2024" / "03" / "Ev_2024_03_05.anf";
  std::vector<std::uint8_t> file = Header(954, day, "w");
  for (std::uint32_t id : {10u, 11u, 12u}) AddRecord(file, Event(id), 954);
  std::vector<std::uint8_t> torn(954);
  anf::EncodeRecord(Event(13), torn);
  file.insert(file.end(), torn.begin(), torn.begin() + 300);
  WriteBytes(p, file);

  {
    TAnfFile reader(p.string(), true);
    EXPECT_EQ(ReadIds(reader), (std::vector<std::uint32_t>{10, 11, 12}));
    TEvdata e;
    EXPECT_FALSE(reader.Read(3, e));
  }
  EXPECT_EQ(ReadBytes(p), file);  // readers change nothing

  {
    TAnfFile writer(day, rootText);
    EXPECT_EQ(writer.Size(), 126 + 3 * 954);
    EXPECT_EQ(writer.Count(), 3);
    EXPECT_EQ(writer.FirstId(), 10u);
    EXPECT_EQ(writer.LastId(), 12u);
    EXPECT_FALSE(writer.Append(Event(12)));  // ids stay unique
    EXPECT_TRUE(writer.Append(Event(13)));
  }
  TAnfFile r(p.string(), true);
  EXPECT_EQ(ReadIds(r), (std::vector<std::uint32_t>{10, 11, 12, 13}));
  EXPECT_EQ(r.Count(), 4);
  EXPECT_EQ(fs::file_size(p), 126u + 4 * 954);
}

TEST_F(ArchiveDir, ArrayAppendTakesEachEventInOrder) {
  TAnfFile f(EncodeDate(2024, 3, 5), rootText);
  const std::vector<TEvdata> events{Event(3), Event(2), Event(4)};
  f.Append(events);
  EXPECT_EQ(ReadIds(f), (std::vector<std::uint32_t>{3, 4}));
}

}  // namespace
}  // namespace qardoa
