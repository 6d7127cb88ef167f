// The per-unit daily GPS parameter archive "gps_Ev_YYYY_MM_DD_<UID>.gnz" under
// <root>/YYYY/MM/DD/. The file is the size-prefixed zlib image (cQrdgz) of
//   header 126 bytes: 0 Close u8 | 1 Count i32 | 5 SizeRec i32 | 9 Date f64 |
//                     17 FirstId i32 | 21 LastId i32 | 25 fPultName string[100]
//   then 67-byte parameter entries.
// An object unpacks the file into a locked private working copy beside it, appends and
// reads there, and packs the copy back into the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "framework/archive/archive_stream.h"
#include "framework/archive/objparams.h"
#include "framework/base/date_time.h"

namespace qardoa {

namespace gnz {
inline constexpr std::size_t hClose = 0;      // u8
inline constexpr std::size_t hCount = 1;      // i32
inline constexpr std::size_t hSizeRec = 5;    // i32
inline constexpr std::size_t hDate = 9;       // f64
inline constexpr std::size_t hFirstId = 17;   // i32
inline constexpr std::size_t hLastId = 21;    // i32
inline constexpr std::size_t hPultName = 25;  // string[100]
inline constexpr std::size_t HeaderSize = 126;
static_assert(hCount == hClose + 1 && hSizeRec == hCount + 4 && hDate == hSizeRec + 4);
static_assert(hFirstId == hDate + 8 && hLastId == hFirstId + 4 && hPultName == hLastId + 4);
static_assert(HeaderSize == hPultName + 101);
}  // namespace gnz

struct TGnzHeader {
  bool Close = false;
  std::int32_t Count = 0;
  std::int32_t SizeRec = 0;
  TDateTime Date = 0;
  std::int32_t FirstId = 0;
  std::int32_t LastId = 0;
  std::array<std::uint8_t, 101> fPultName{};

  static TGnzHeader Decode(std::span<const std::uint8_t, gnz::HeaderSize> Bytes);
  void Encode(std::span<std::uint8_t, gnz::HeaderSize> Bytes) const;
  std::string PultName() const;
  void SetPultName(const std::string& Text);
};

class TGnzFile {
 public:
  using THeader = TGnzHeader;

  // Opens an existing archive. Raises EFileNotFoundException (message: the path),
  // EFileFormatException "Filename parse failed" for a name that is no GPS archive name,
  // EUnknownFileFormatException for an entry size other than 67 (or the old 950).
  explicit TGnzFile(const std::string& AFilename);
  // Opens the unit's archive of the day, creating it (packed at once) when missing. A UID
  // that could leave or break the path raises EInvalidPathException.
  TGnzFile(TDateTime Date, const std::string& UID, const std::string& Path, const std::string& PultName);
  // Packs pending changes and deletes the working copy (kept when packing failed).
  ~TGnzFile();
  TGnzFile(const TGnzFile&) = delete;
  TGnzFile& operator=(const TGnzFile&) = delete;

  void Stepfwd();
  void Rewind();
  // Packs the working copy into the archive when it changed: into a sibling temporary
  // file renamed over the archive, so the archive is always a whole image.
  void Flush();
  // Appends every whole entry behind the array's elements; false when there is none.
  bool Read(TObjParamsExtArr& ObjParamsArr);
  void Append(const TObjParamsExt& ObjParams);
  // Appends the 67-byte entries from the stream's position to its end. Raises
  // EStreamFormatException "Bad size (!%67) <n>" when n is no multiple of 67.
  void Append(std::istream& Stream);

  static std::string GetDir(const std::string& Path, TDateTime Date);
  static std::string GetDir(const std::string& Path, int Year, int Month, int Day);
  static std::string GetPath(const std::string& Path, const std::string& UID, TDateTime Date);
  static bool Parse(const std::string& AFilename, std::string& UID, TDateTime& Date);
  // Raises EInvalidPathException for an empty UID, "." or "..", or one holding "/", "\"
  // or NUL.
  static void CheckUID(const std::string& UID);

  const std::string& UID() const { return fUID; }
  std::int32_t Count() const { return header.Count; }
  std::int32_t FirstId() const { return header.FirstId; }
  std::int32_t LastId() const { return header.LastId; }
  TDateTime Date() const { return header.Date; }
  bool Modified() const { return fModified; }
  const std::string& Filename() const { return fFilename; }
  std::int64_t Size() const { return fs1.Size(); }
  std::int64_t InnerSize() const { return fs2.Size() - static_cast<std::int64_t>(gnz::HeaderSize); }

 private:
  // The working copy: created locked under a new name, deleted with the object unless
  // Keep was set.
  struct TWorkingCopy {
    std::string Path;
    bool Keep = false;
    ~TWorkingCopy();
  };

  void OpenExisting(const std::string& AFilename);
  void CreateWorkingCopy();
  void Unpack();
  void AppendEntry(const TObjParamsExt& ObjParams);

  std::string fUID;
  std::string fFilename;
  bool fModified = false;
  TArchiveStream fs1;
  TWorkingCopy fCopy;  // declared before fs2: the file is closed before it is deleted
  TArchiveStream fs2;
  THeader header;
};

}  // namespace qardoa
