#include "framework/archive/ual_file.h"

#include <algorithm>
#include <filesystem>

#include "framework/archive/record_io.h"
#include "framework/base/format.h"
#include "framework/compress/compressors.h"
#include "framework/text/regex.h"

namespace qardoa {

TUseract TUseract::Create(std::int32_t Id, TDateTime DateTime, std::int32_t AppId, std::int32_t HostId,
                          std::string HostName, std::int32_t UserId, std::string UserName, std::string Descr) {
  return TUseract{Id, DateTime, AppId, HostId, std::move(HostName), UserId, std::move(UserName), std::move(Descr)};
}

namespace ual {

void EncodeRecord(const TUseract& A, std::span<std::uint8_t, RecordSize> R) {
  std::uint8_t* p = R.data();
  recio::Put(p + rId, A.Id);
  recio::PutDouble(p + rDateTime, A.DateTime);
  recio::Put(p + rAppId, A.AppId);
  recio::Put(p + rHostId, A.HostId);
  recio::PutShortStr(p + rHostName, 31, A.HostName);
  recio::Put(p + rUserId, A.UserId);
  recio::PutShortStr(p + rUserName, 41, A.UserName);
  recio::PutShortStr(p + rDescr, 201, A.Descr);
}

TUseract DecodeRecord(std::span<const std::uint8_t, RecordSize> R) {
  const std::uint8_t* p = R.data();
  TUseract A;
  A.Id = recio::Get<std::int32_t>(p + rId);
  A.DateTime = recio::GetDouble(p + rDateTime);
  A.AppId = recio::Get<std::int32_t>(p + rAppId);
  A.HostId = recio::Get<std::int32_t>(p + rHostId);
  A.HostName = recio::GetShortStr(p + rHostName, 31);
  A.UserId = recio::Get<std::int32_t>(p + rUserId);
  A.UserName = recio::GetShortStr(p + rUserName, 41);
  A.Descr = recio::GetShortStr(p + rDescr, 201);
  return A;
}

}  // namespace ual

namespace {

constexpr std::int64_t kRecordSize = static_cast<std::int64_t>(ual::RecordSize);
constexpr std::int64_t kHeaderSize = static_cast<std::int64_t>(ual::HeaderSize);

const TRegex& DayFilePattern() {
  static const TRegex re("(?i)Ua_([0-9]{4})_(0[1-9]|1[0-2])_(0[1-9]|1[0-9]|2[0-9]|3[0-1]).ual$");
  return re;
}

}  // namespace

TUalHeader TUalHeader::Decode(std::span<const std::uint8_t, ual::HeaderSize> B) {
  const std::uint8_t* p = B.data();
  TUalHeader h;
  h.Count = recio::Get<std::int32_t>(p + ual::hCount);
  h.SizeRec = recio::Get<std::int32_t>(p + ual::hSizeRec);
  h.Date = recio::GetDouble(p + ual::hDate);
  h.FirstId = recio::Get<std::int32_t>(p + ual::hFirstId);
  h.LastId = recio::Get<std::int32_t>(p + ual::hLastId);
  std::copy_n(p + ual::hPultName, h.fPultName.size(), h.fPultName.begin());
  return h;
}

void TUalHeader::Encode(std::span<std::uint8_t, ual::HeaderSize> B) const {
  std::uint8_t* p = B.data();
  recio::Put(p + ual::hCount, Count);
  recio::Put(p + ual::hSizeRec, SizeRec);
  recio::PutDouble(p + ual::hDate, Date);
  recio::Put(p + ual::hFirstId, FirstId);
  recio::Put(p + ual::hLastId, LastId);
  std::copy(fPultName.begin(), fPultName.end(), p + ual::hPultName);
}

std::string TUalHeader::PultName() const { return recio::GetShortStr(fPultName.data(), fPultName.size()); }

void TUalHeader::SetPultName(const std::string& Text) {
  fPultName.fill(0);
  recio::PutShortStr(fPultName.data(), fPultName.size(), Text);
}

std::string TUalFile::GetPath(const std::string& Path, TDateTime Date) {
  const TDateTimeParts d = DecodeDateTime(DateOf(Date));
  return Format("%s%.4d/%.2d/Ua_%.4d_%.2d_%.2d.%s", Path, d.Year, d.Month, d.Year, d.Month, d.Day, "ual");
}

bool TUalFile::Parse(const std::string& Filename, TDateTime& Date) {
  const auto m = DayFilePattern().Search(Filename);
  if (!m) return false;
  Date = EncodeDate(std::stoi((*m)[1]), std::stoi((*m)[2]), std::stoi((*m)[3]));
  return true;
}

TUalFile::TUalFile(const std::string& Filename) { OpenExisting(Filename); }

TUalFile::TUalFile(TDateTime Date, const std::string& Path, const std::string& PultName) {
  const std::string path = GetPath(Path, Date);
  try {
    OpenExisting(path);
    PrepareToWrite();
    if (fHeaderRebuilt) WriteHeader();
    Stepfwd();
    return;
  } catch (const EFileNotFoundException&) {
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fs = TArchiveStream(path, TArchiveStream::TMode::Create);
  header = THeader{};
  header.SizeRec = static_cast<std::int32_t>(kRecordSize);
  header.Date = Date;
  header.FirstId = -1;
  header.LastId = -1;
  header.SetPultName(PultName);
  std::array<std::uint8_t, ual::HeaderSize> b{};
  header.Encode(b);
  if (fs.Write(b.data(), b.size()) != b.size())
    throw EStreamWriteError(Format("Failed to write header to \"%s\"", path));
}

// Only a writer's header goes back: a reader that wrote its stale copy at close would
// undo the counts and ids of a writer that appended meanwhile.
TUalFile::~TUalFile() {
  if (fModified) WriteHeader();
}

void TUalFile::OpenExisting(const std::string& Filename) {
  fModified = false;
  fHeaderRebuilt = false;
  fs = TArchiveStream(Filename, TArchiveStream::TMode::ReadWrite);
  std::array<std::uint8_t, ual::HeaderSize> b{};
  fs.Read(b.data(), b.size());
  header = THeader::Decode(b);
  RebuildHeaderFromRecords();
  Stepfwd();
}

// A writer that died leaves the stored header behind its records and perhaps a torn last
// record. Every open takes count and ids from the whole records, so ids stay unique
// whichever open appends next.
void TUalFile::RebuildHeaderFromRecords() {
  if (header.SizeRec != kRecordSize || fs.Size() < kHeaderSize) return;
  const std::int64_t records = (fs.Size() - kHeaderSize) / kRecordSize;
  if (records == 0) return;
  const std::int32_t last = RecordId(records - 1);
  if (last <= header.LastId) return;
  header.Count = static_cast<std::int32_t>(records);
  header.FirstId = RecordId(0);
  header.LastId = last;
  fHeaderRebuilt = true;
}

// Makes a header cut short whole and cuts a torn last record, so that appends start at a
// record boundary behind the header. Only a writer does this: a reader would cut the
// record a live writer is still writing.
void TUalFile::PrepareToWrite() {
  if (header.SizeRec != kRecordSize) return;
  if (fs.Size() < kHeaderSize) {
    WriteHeader();
    fs.SeekEnd();
    return;
  }
  const std::int64_t whole = kHeaderSize + (fs.Size() - kHeaderSize) / kRecordSize * kRecordSize;
  if (fs.Size() == whole) return;
  const bool atEnd = fs.Position() >= whole;
  fs.Truncate(whole);
  if (atEnd) fs.Seek(whole);
}

std::int32_t TUalFile::RecordId(std::int64_t RecNo) {
  std::array<std::uint8_t, 4> b{};
  fs.Seek(kHeaderSize + RecNo * kRecordSize + static_cast<std::int64_t>(ual::rId));
  fs.Read(b.data(), b.size());
  return recio::Get<std::int32_t>(b.data());
}

void TUalFile::WriteHeader() {
  std::array<std::uint8_t, ual::HeaderSize> b{};
  header.Encode(b);
  fs.Seek(0);
  fs.Write(b.data(), b.size());
}

void TUalFile::Stepfwd() { fs.SeekEnd(); }

void TUalFile::Rewind() { fs.Seek(kHeaderSize); }

bool TUalFile::Read(TUseract& Useract) {
  Useract = TUseract{};
  if (header.SizeRec != kRecordSize) return false;
  if (fs.Position() + kRecordSize > fs.Size()) return false;
  std::array<std::uint8_t, ual::RecordSize> b{};
  fs.Read(b.data(), b.size());
  Useract = ual::DecodeRecord(b);
  return true;
}

bool TUalFile::Append(const TUseract& Useract) {
  if (Useract.Id <= header.LastId || header.SizeRec != kRecordSize) return false;
  PrepareToWrite();
  // A record inside the header would be overwritten when the header goes back.
  if (fs.Position() < kHeaderSize) return false;
  std::array<std::uint8_t, ual::RecordSize> b{};
  ual::EncodeRecord(Useract, b);
  const std::int64_t start = fs.Position();
  if (fs.Write(b.data(), b.size()) != b.size()) {
    // A torn record would shift every later append off the record boundaries.
    try {
      fs.Truncate(start);
    } catch (const std::exception&) {
    }
    return false;
  }
  if (header.FirstId < 0) header.FirstId = Useract.Id;
  header.LastId = Useract.Id;
  recio::CountOneMore(header.Count);
  fModified = true;
  return true;
}

void TUalFile::Append(std::span<const TUseract> Useracts) {
  for (const auto& a : Useracts) Append(a);
}

}  // namespace qardoa
