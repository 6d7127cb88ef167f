#include "framework/archive/anf_file.h"

#include <algorithm>
#include <filesystem>

#include "framework/archive/record_io.h"
#include "framework/base/format.h"
#include "framework/compress/compressors.h"
#include "framework/system/qardoa_app.h"
#include "framework/text/regex.h"

namespace qardoa {

namespace anf {

void EncodeRecord(const TEvdata& E, std::span<std::uint8_t> R) {
  std::uint8_t* p = R.data();
  recio::Put(p + rId, E.Id);
  recio::Put(p + rCustNum, E.CustNum);
  recio::PutDouble(p + rDateTime, E.DateTime);
  recio::Put(p + rCode, E.Code);
  recio::Put(p + rIdCust, E.Cust_Id);
  recio::Put(p + rEvClass, E.Ev_Class);
  recio::Put(p + rObjId, E.Obj_Id);
  recio::Put(p + rUserId, E.User_Id);
  recio::Put(p + rMsgId, E.Msg_Id);
  recio::Put(p + rIdXo, E.Xo_Id);
  recio::PutShortStr(p + rCodeName, 201, E.Code_Name);
  recio::PutShortStr(p + rObjName, 101, E.Obj_Name);
  recio::PutShortStr(p + rUserName, 101, E.User_Name);
  recio::PutShortStr(p + rAddInfo, 101, E.Add_Info);
  recio::PutShortStr(p + rXoName, 201, E.Xo_Name);
  recio::PutShortStr(p + rAddInfo2, 201, E.Add_Info2);
  if (R.size() >= RecordSize954) recio::Put(p + rZoneNum, E.ZoneNum);
}

TEvdata DecodeRecord(std::span<const std::uint8_t> R) {
  const std::uint8_t* p = R.data();
  TEvdata E;
  E.Id = recio::Get<std::uint32_t>(p + rId);
  E.CustNum = recio::Get<std::int32_t>(p + rCustNum);
  E.DateTime = recio::GetDouble(p + rDateTime);
  E.Code = recio::Get<std::int32_t>(p + rCode);
  E.Cust_Id = recio::Get<std::int32_t>(p + rIdCust);
  E.Ev_Class = recio::Get<std::int32_t>(p + rEvClass);
  E.Obj_Id = recio::Get<std::int32_t>(p + rObjId);
  E.User_Id = recio::Get<std::int32_t>(p + rUserId);
  E.Msg_Id = recio::Get<std::int32_t>(p + rMsgId);
  E.Xo_Id = recio::Get<std::int32_t>(p + rIdXo);
  E.Code_Name = recio::GetShortStr(p + rCodeName, 201);
  E.Obj_Name = recio::GetShortStr(p + rObjName, 101);
  E.User_Name = recio::GetShortStr(p + rUserName, 101);
  E.Add_Info = recio::GetShortStr(p + rAddInfo, 101);
  E.Xo_Name = recio::GetShortStr(p + rXoName, 201);
  E.Add_Info2 = recio::GetShortStr(p + rAddInfo2, 201);
  E.ZoneNum = R.size() >= RecordSize954 ? recio::Get<std::int32_t>(p + rZoneNum) : -1;
  return E;
}

}  // namespace anf

namespace {

const TRegex& DayFilePattern() {
  static const TRegex re("(?i)Ev_([0-9]{4})_(0[1-9]|1[0-2])_(0[1-9]|1[0-9]|2[0-9]|3[0-1]).anf$");
  return re;
}

// Writer texts of the releases that stored fDate 0.
const TRegex& OldWriterPattern() {
  static const TRegex re(R"(\#7 replicator\/(3\.7\.2 \(3[0-6]\)|3\.8\.0 \([1-8]\)))");
  return re;
}

constexpr const char* kRepairMark = "+d0f";

}  // namespace

TAnfHeader TAnfHeader::Decode(std::span<const std::uint8_t, anf::HeaderSize> B) {
  const std::uint8_t* p = B.data();
  TAnfHeader h;
  h.fClose = p[anf::hClose] != 0;
  h.fCount = recio::Get<std::int32_t>(p + anf::hCount);
  h.fSizeRec = recio::Get<std::int32_t>(p + anf::hSizeRec);
  h.fDate = recio::GetDouble(p + anf::hDate);
  h.fFirstId = recio::Get<std::uint32_t>(p + anf::hFirstId);
  h.fLastId = recio::Get<std::uint32_t>(p + anf::hLastId);
  std::copy_n(p + anf::hFather, h.fFather.size(), h.fFather.begin());
  return h;
}

void TAnfHeader::Encode(std::span<std::uint8_t, anf::HeaderSize> B) const {
  std::uint8_t* p = B.data();
  p[anf::hClose] = fClose ? 1 : 0;
  recio::Put(p + anf::hCount, fCount);
  recio::Put(p + anf::hSizeRec, fSizeRec);
  recio::PutDouble(p + anf::hDate, fDate);
  recio::Put(p + anf::hFirstId, fFirstId);
  recio::Put(p + anf::hLastId, fLastId);
  std::copy(fFather.begin(), fFather.end(), p + anf::hFather);
}

bool TAnfHeader::Load(TArchiveStream& Stream) {
  if (Stream.Size() - Stream.Position() < static_cast<std::int64_t>(anf::HeaderSize)) return false;
  std::array<std::uint8_t, anf::HeaderSize> b{};
  if (Stream.Read(b.data(), b.size()) != b.size()) return false;
  *this = Decode(b);
  return true;
}

void TAnfHeader::Load(const TAnfFile& File) { File.Read(*this); }

void TAnfHeader::Save(TArchiveStream& Stream) const {
  std::array<std::uint8_t, anf::HeaderSize> b{};
  Encode(b);
  Stream.Write(b.data(), b.size());
}

bool TAnfHeader::Equals(const TAnfHeader& Other) const {
  return fCount == Other.fCount && fFirstId == Other.fFirstId && fLastId == Other.fLastId;
}

std::string TAnfHeader::Father() const { return recio::GetShortStr(fFather.data(), fFather.size()); }

void TAnfHeader::SetFather(const std::string& Text) {
  fFather.fill(0);
  recio::PutShortStr(fFather.data(), fFather.size(), Text);
}

std::string TAnfFile::GetPath(const std::string& Path, TDateTime Date) {
  const TDateTimeParts d = DecodeDateTime(DateOf(Date));
  std::string root = Path;
  if (root.empty() || root.back() != '/') root += '/';
  return Format("%s%.4d/%.2d/Ev_%.4d_%.2d_%.2d.%s", root, d.Year, d.Month, d.Year, d.Month, d.Day, "anf");
}

bool TAnfFile::Parse(const std::string& AFilename, TDateTime& Date) {
  const auto m = DayFilePattern().Search(AFilename);
  if (!m) return false;
  Date = EncodeDate(std::stoi((*m)[1]), std::stoi((*m)[2]), std::stoi((*m)[3]));
  return true;
}

bool TAnfFile::IsValid(const std::string& AFilename) { return DayFilePattern().IsMatch(AFilename); }

TAnfFile::TAnfFile(const std::string& AFilename, bool Readonly) { OpenExisting(AFilename, Readonly); }

TAnfFile::TAnfFile(TDateTime ADate, const std::string& APath) {
  const std::string path = GetPath(APath, ADate);
  try {
    OpenExisting(path, false);
    return;
  } catch (const EFileNotFoundException&) {
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fs = TArchiveStream(path, TArchiveStream::TMode::Create);
  fReadonly = false;
  fModified = false;
  fHeader = THeader{};
  fHeader.fSizeRec = static_cast<std::int32_t>(anf::RecordSize954);
  fHeader.fDate = ADate;
  fHeader.SetFather(QardoApp::Info(true));
  std::array<std::uint8_t, anf::HeaderSize> b{};
  fHeader.Encode(b);
  if (fs.Write(b.data(), b.size()) != b.size())
    throw EStreamWriteError(Format("Failed to write header to \"%s\"", path));
}

TAnfFile::~TAnfFile() {
  if (fModified) WriteHeader();
}

void TAnfFile::OpenExisting(const std::string& AFilename, bool Readonly) {
  fReadonly = Readonly;
  fModified = false;
  fs = TArchiveStream(AFilename, Readonly ? TArchiveStream::TMode::Read : TArchiveStream::TMode::ReadWrite);
  if (fs.Size() < static_cast<std::int64_t>(anf::HeaderSize)) throw EAnfFileEmptyException(AFilename + "=0");
  std::array<std::uint8_t, anf::HeaderSize> b{};
  fs.Read(b.data(), b.size());
  fHeader = THeader::Decode(b);
  RepairOldWriterDate();
  if (!Readonly) RecoverAfterDeadWriter();
  Stepfwd();
}

void TAnfFile::RepairOldWriterDate() {
  if (fHeader.fDate != 0) return;
  const std::string father = fHeader.Father();
  if (!OldWriterPattern().IsMatch(father) || father.find(kRepairMark) != std::string::npos) return;
  TDateTime date = 0;
  try {
    if (!Parse(fs.Path(), date)) return;
  } catch (const std::exception&) {
    return;
  }
  fHeader.fDate = date;
  fHeader.SetFather(father + kRepairMark);
  WriteHeader();
}

// A writer that died leaves the stored header behind its records and perhaps a torn
// last record. Appends must start at a record boundary and ids must stay unique, so the
// writer's next open cuts the torn bytes and takes count and ids from the records.
void TAnfFile::RecoverAfterDeadWriter() {
  const std::int64_t rec = fHeader.fSizeRec;
  if (!anf::IsSupportedRecordSize(rec)) return;
  const std::int64_t records = (fs.Size() - static_cast<std::int64_t>(anf::HeaderSize)) / rec;
  const std::int64_t whole = static_cast<std::int64_t>(anf::HeaderSize) + records * rec;
  if (fs.Size() > whole) fs.Truncate(whole);
  if (records == 0) return;
  const std::uint32_t last = RecordId(records - 1);
  if (last <= fHeader.fLastId) return;
  fHeader.fCount = static_cast<std::int32_t>(records);
  fHeader.fFirstId = RecordId(0);
  fHeader.fLastId = last;
  WriteHeader();
}

std::uint32_t TAnfFile::RecordId(std::int64_t RecNo) {
  std::array<std::uint8_t, 4> b{};
  fs.Seek(static_cast<std::int64_t>(anf::HeaderSize) + RecNo * fHeader.fSizeRec + static_cast<std::int64_t>(anf::rId));
  fs.Read(b.data(), b.size());
  return recio::Get<std::uint32_t>(b.data());
}

void TAnfFile::WriteHeader() {
  fs.Seek(0);
  fHeader.Save(fs);
}

void TAnfFile::Validate() const {
  TDateTime date = 0;
  if (!Parse(fs.Path(), date)) return;
  if (fHeader.fDate != date)
    throw EAnfFileInvalidException(fs.Path() + " (header.date<" + FormatDT("ddddd", fHeader.fDate) + "> != " +
                                   FormatDT("ddddd", date) + ")");
}

void TAnfFile::Stepfwd() { fs.SeekEnd(); }

void TAnfFile::Rewind() { fs.Seek(static_cast<std::int64_t>(anf::HeaderSize)); }

bool TAnfFile::Seek(std::int32_t RecNo) {
  const std::int64_t rec = fHeader.fSizeRec;
  if (RecNo < 0 || rec <= 0) return false;
  const std::int64_t pos = static_cast<std::int64_t>(RecNo) * rec + static_cast<std::int64_t>(anf::HeaderSize);
  if (pos + rec > fs.Size()) return false;
  fs.Seek(pos);
  return true;
}

bool TAnfFile::ReadNext(TEvdata& Evdata) {
  Evdata = TEvdata{};
  const std::int64_t rec = fHeader.fSizeRec;
  if (!anf::IsSupportedRecordSize(rec)) return false;
  if (fs.Position() + rec > fs.Size()) return false;
  std::array<std::uint8_t, anf::RecordSize954> b{};
  const auto size = static_cast<std::size_t>(rec);
  if (fs.Read(b.data(), size) != size) return false;
  Evdata = anf::DecodeRecord(std::span<const std::uint8_t>(b.data(), size));
  return true;
}

bool TAnfFile::Read(TEvdata& Evdata) { return ReadNext(Evdata); }

bool TAnfFile::Read(std::int32_t RecNo, TEvdata& Evdata) {
  if (!Seek(RecNo)) return false;
  if (!ReadNext(Evdata))
    throw EStreamReadError(Format("Failed to read event from \"%s\":%u", fs.Path(),
                                  static_cast<std::uint64_t>(fs.Position())));
  return true;
}

bool TAnfFile::Append(const TEvdata& Evdata) {
  if (fReadonly) throw EStreamWriteError(Format("Read-only mode of \"%s\"", fs.Path()));
  if (Evdata.Id <= fHeader.fLastId) return false;
  const std::int64_t rec = fHeader.fSizeRec;
  const auto fail = [&] {
    return EStreamWriteError(Format("Failed to write event#%d to \"%s\"", static_cast<std::int64_t>(Evdata.Id), fs.Path()));
  };
  if (!anf::IsSupportedRecordSize(rec)) throw fail();
  std::array<std::uint8_t, anf::RecordSize954> b{};
  const auto size = static_cast<std::size_t>(rec);
  anf::EncodeRecord(Evdata, std::span<std::uint8_t>(b.data(), size));
  const std::int64_t start = fs.Position();
  if (fs.Write(b.data(), size) != size) {
    // A torn record would shift every later append off the record boundaries.
    try {
      fs.Truncate(start);
    } catch (const std::exception&) {
    }
    throw fail();
  }
  if (fHeader.fFirstId == 0) fHeader.fFirstId = Evdata.Id;
  fHeader.fLastId = Evdata.Id;
  recio::CountOneMore(fHeader.fCount);
  fModified = true;
  return true;
}

void TAnfFile::Append(std::span<const TEvdata> Events) {
  for (const auto& e : Events) Append(e);
}

}  // namespace qardoa
