#include "framework/archive/gnz_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <istream>
#include <ostream>
#include <random>
#include <string_view>

#include "framework/archive/record_io.h"
#include "framework/base/exceptions.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/compress/compressors.h"
#include "framework/system/atomic_file.h"
#include "framework/text/regex.h"

namespace qardoa {
namespace {

constexpr std::int32_t kEntrySize = static_cast<std::int32_t>(HObjParamsExtIO::EntrySize);
constexpr std::int32_t kOldEntrySize = 950;

const TRegex& NamePattern() {
  static const TRegex re(
      "(?i)gps_Ev_([0-9]{4})_(0[1-9]|1[0-2])_(0[1-9]|1[0-9]|2[0-9]|3[0-1])_([\\w]+).gnz$");
  return re;
}

std::string NewGuidText() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 8; ++i) {
    std::uint32_t v = rd();
    for (int j = 0; j < 4; ++j, v >>= 4) s.push_back(kDigits[v & 15]);
  }
  return s;
}

// A new file beside Base: Base + "~" + GUID + Suffix, created exclusively.
TArchiveStream CreateSibling(const std::string& Base, const std::string& Suffix, std::string& Path) {
  for (;;) {
    Path = Base + "~" + NewGuidText() + Suffix;
    if (FileExists(Path)) continue;
    try {
      return TArchiveStream(Path, TArchiveStream::TMode::Create);
    } catch (const ESystemException& e) {
      if (e.Errno() != EEXIST) throw;
    }
  }
}

// Working copies and packed images live beside the archive as Base + "~" + GUID (+ ".tmp"),
// each locked by its writer through its own open file description, so that another object
// of the same process sees the lock too.
bool LockForWriter(int Fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_SETLK, &lock) == 0;
}

bool LockedByWriter(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;  // gone already, or not ours to judge
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool IsSiblingName(std::string_view Name, std::string_view Base) {
  if (!Name.starts_with(Base) || Name.size() <= Base.size() || Name[Base.size()] != '~') return false;
  std::string_view guid = Name.substr(Base.size() + 1);
  if (guid.ends_with(".tmp")) guid.remove_suffix(4);
  return guid.size() == 32 &&
         guid.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// Removes the working copies and packed images that writers which are gone left beside
// Archive.
void SweepLeftovers(const std::string& Archive) {
  const std::filesystem::path archive(Archive);
  const std::string base = archive.filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(archive.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!IsSiblingName(name, base) || !entry.is_regular_file(error)) continue;
    if (!LockedByWriter(entry.path().string())) ::unlink(entry.path().c_str());
  }
}

std::string RootWithSeparator(const std::string& Path) {
  return Path.empty() || Path.back() != '/' ? Path + "/" : Path;
}

}  // namespace

TGnzHeader TGnzHeader::Decode(std::span<const std::uint8_t, gnz::HeaderSize> B) {
  const std::uint8_t* p = B.data();
  TGnzHeader h;
  h.Close = p[gnz::hClose] != 0;
  h.Count = recio::Get<std::int32_t>(p + gnz::hCount);
  h.SizeRec = recio::Get<std::int32_t>(p + gnz::hSizeRec);
  h.Date = recio::GetDouble(p + gnz::hDate);
  h.FirstId = recio::Get<std::int32_t>(p + gnz::hFirstId);
  h.LastId = recio::Get<std::int32_t>(p + gnz::hLastId);
  std::copy_n(p + gnz::hPultName, h.fPultName.size(), h.fPultName.begin());
  return h;
}

void TGnzHeader::Encode(std::span<std::uint8_t, gnz::HeaderSize> B) const {
  std::uint8_t* p = B.data();
  p[gnz::hClose] = Close ? 1 : 0;
  recio::Put(p + gnz::hCount, Count);
  recio::Put(p + gnz::hSizeRec, SizeRec);
  recio::PutDouble(p + gnz::hDate, Date);
  recio::Put(p + gnz::hFirstId, FirstId);
  recio::Put(p + gnz::hLastId, LastId);
  std::copy(fPultName.begin(), fPultName.end(), p + gnz::hPultName);
}

std::string TGnzHeader::PultName() const { return recio::GetShortStr(fPultName.data(), fPultName.size()); }

void TGnzHeader::SetPultName(const std::string& Text) {
  fPultName.fill(0);
  recio::PutShortStr(fPultName.data(), fPultName.size(), Text);
}

void TGnzFile::CheckUID(const std::string& UID) {
  if (UID.empty() || UID == "." || UID == ".." || UID.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    throw EInvalidPathException(UID);
}

std::string TGnzFile::GetDir(const std::string& Path, int Year, int Month, int Day) {
  return Format("%s%.4d/%.2d/%.2d", RootWithSeparator(Path), Year, Month, Day);
}

std::string TGnzFile::GetDir(const std::string& Path, TDateTime Date) {
  const TDateTimeParts d = DecodeDateTime(DateOf(Date));
  return GetDir(Path, d.Year, d.Month, d.Day);
}

std::string TGnzFile::GetPath(const std::string& Path, const std::string& UID, TDateTime Date) {
  CheckUID(UID);
  const TDateTimeParts d = DecodeDateTime(DateOf(Date));
  return Format("%s/gps_Ev_%.4d_%.2d_%.2d_%s.%s", GetDir(Path, d.Year, d.Month, d.Day), d.Year, d.Month, d.Day, UID,
                "gnz");
}

bool TGnzFile::Parse(const std::string& AFilename, std::string& UID, TDateTime& Date) {
  const auto m = NamePattern().Search(AFilename);
  if (!m) return false;
  Date = EncodeDate(std::stoi((*m)[1]), std::stoi((*m)[2]), std::stoi((*m)[3]));
  UID = (*m)[4];
  return true;
}

// A kept copy leaves the working-copy name, so that no sweep takes it for a leftover.
TGnzFile::TWorkingCopy::~TWorkingCopy() {
  if (Path.empty()) return;
  if (Keep)
    ::rename(Path.c_str(), (Path + ".unsaved").c_str());
  else
    ::unlink(Path.c_str());
}

TGnzFile::TGnzFile(const std::string& AFilename) { OpenExisting(AFilename); }

TGnzFile::TGnzFile(TDateTime Date, const std::string& UID, const std::string& Path, const std::string& PultName) {
  const std::string path = GetPath(Path, UID, Date);
  try {
    OpenExisting(path);
    return;
  } catch (const EFileNotFoundException&) {
  }
  fModified = true;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  SweepLeftovers(path);
  fFilename = path;
  header = THeader{};
  header.SizeRec = kEntrySize;
  header.Date = Date;
  header.LastId = -1;
  header.SetPultName(PultName);
  fUID = UID;
  CreateWorkingCopy();
  std::array<std::uint8_t, gnz::HeaderSize> b{};
  header.Encode(b);
  fs2.Write(b.data(), b.size());
  // The archive comes into being by the first packing's rename: it never exists empty.
  Flush();
}

TGnzFile::~TGnzFile() {
  try {
    Flush();
  } catch (const std::exception&) {
    // The appended entries live only in the working copy now: keep it.
    fCopy.Keep = true;
  }
}

void TGnzFile::OpenExisting(const std::string& AFilename) {
  fModified = false;
  if (!FileExists(AFilename)) throw EFileNotFoundException(AFilename);
  TDateTime date = 0;
  if (!Parse(std::filesystem::path(AFilename).filename().string(), fUID, date))
    throw EFileFormatException("Filename parse failed");
  fFilename = AFilename;
  fs1 = TArchiveStream(AFilename, TArchiveStream::TMode::ReadWrite);
  SweepLeftovers(AFilename);
  CreateWorkingCopy();
  Unpack();
  std::array<std::uint8_t, gnz::HeaderSize> b{};
  fs2.Seek(0);
  fs2.Read(b.data(), b.size());
  header = THeader::Decode(b);
  if (header.SizeRec == kOldEntrySize) header.SizeRec = kEntrySize;
  if (header.SizeRec != kEntrySize) throw EUnknownFileFormatException("TGnzFile", header.SizeRec);
  Stepfwd();
}

void TGnzFile::CreateWorkingCopy() {
  fs2 = CreateSibling(fFilename, "", fCopy.Path);
  if (!LockForWriter(fs2.Handle())) throw ESystemException("fcntl", -1, {fCopy.Path});
}

void TGnzFile::Unpack() {
  fs1.Seek(0);
  TArchiveStreamBuf in_buf(fs1);
  TArchiveStreamBuf out_buf(fs2);
  std::istream in(&in_buf);
  std::ostream out(&out_buf);
  DecompressStream(in, out, cQrdgz);
  out.flush();
}

void TGnzFile::Stepfwd() { fs2.SeekEnd(); }

void TGnzFile::Rewind() { fs2.Seek(static_cast<std::int64_t>(gnz::HeaderSize)); }

void TGnzFile::Flush() {
  if (!fModified) return;
  std::array<std::uint8_t, gnz::HeaderSize> b{};
  header.Encode(b);
  const std::int64_t pos = fs2.Position();
  fs2.Seek(0);
  if (fs2.Write(b.data(), b.size()) != b.size()) throw EStreamWriteError(Format("Failed to write \"%s\"", fCopy.Path));
  fs2.Seek(0);

  std::string packPath;
  TArchiveStream pack = CreateSibling(fFilename, ".tmp", packPath);
  try {
    if (!LockForWriter(pack.Handle())) throw ESystemException("fcntl", -1, {packPath});
    {
      TArchiveStreamBuf in_buf(fs2);
      TArchiveStreamBuf out_buf(pack);
      std::istream in(&in_buf);
      std::ostream out(&out_buf);
      CompressStream(in, out, cQrdgz);
      out.flush();
      if (!out) throw EStreamWriteError(Format("Failed to write \"%s\"", packPath));
    }
    struct stat st {};
    if (fs1.IsOpen() && ::fstat(fs1.Handle(), &st) == 0) ::fchmod(pack.Handle(), st.st_mode & 07777);
    pack.Sync();
    // Closed only after the rename: its lock keeps sweeps of other openers off it.
    if (::rename(packPath.c_str(), fFilename.c_str()) != 0) throw ESystemException("rename", -1, {packPath, fFilename});
    pack.Close();
    SyncFolder(std::filesystem::path(fFilename).parent_path().string());
  } catch (...) {
    pack.Close();
    ::unlink(packPath.c_str());
    fs2.Seek(pos);
    throw;
  }
  fs1 = TArchiveStream(fFilename, TArchiveStream::TMode::ReadWrite);
  fs2.Seek(pos);
  fModified = false;
}

bool TGnzFile::Read(TObjParamsExtArr& ObjParamsArr) {
  Rewind();
  const std::int64_t count = InnerSize() / kEntrySize;
  if (count <= 0) return false;
  std::array<std::uint8_t, HObjParamsExtIO::EntrySize> b{};
  for (std::int64_t i = 0; i < count; ++i) {
    b.fill(0);
    fs2.Read(b.data(), b.size());
    ObjParamsArr.push_back(HObjParamsExtIO::Decode(b));
  }
  return true;
}

void TGnzFile::AppendEntry(const TObjParamsExt& ObjParams) {
  if (header.FirstId == 0) header.FirstId = ObjParams.Id_Event;
  header.LastId = ObjParams.Id_Event;
  recio::CountOneMore(header.Count);
  std::array<std::uint8_t, HObjParamsExtIO::EntrySize> b{};
  HObjParamsExtIO::Encode(ObjParams, b);
  fs2.Write(b.data(), b.size());
  fModified = true;
}

void TGnzFile::Append(const TObjParamsExt& ObjParams) { AppendEntry(ObjParams); }

void TGnzFile::Append(std::istream& Stream) {
  const auto pos = Stream.tellg();
  Stream.seekg(0, std::ios::end);
  const auto end = Stream.tellg();
  Stream.seekg(pos);
  const std::int64_t n = pos < 0 || end < pos ? 0 : static_cast<std::int64_t>(end - pos);
  if (n % kEntrySize != 0) throw EStreamFormatException(Format("Bad size (!%%%d) %d", kEntrySize, n));
  Stepfwd();
  const std::int64_t before = fs2.Size();
  const THeader saved = header;
  const bool wasModified = fModified;
  for (std::int64_t left = n; left >= kEntrySize; left -= kEntrySize) {
    TObjParamsExt entry;
    HObjParamsExtIO::Read(entry, Stream, kEntrySize);
    AppendEntry(entry);
  }
  const std::int64_t grown = fs2.Size() - before;
  if (grown != n) {
    // Neither the torn entries nor their ids stay behind.
    fs2.Truncate(before);
    fs2.Seek(before);
    header = saved;
    fModified = wasModified;
    throw EStreamWriteError(Format("appended: %d; expected: %d", grown, n));
  }
}

}  // namespace qardoa
