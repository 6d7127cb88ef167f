// The daily event archive "Ev_YYYY_MM_DD.anf" under <root>/YYYY/MM/.
//
// A 126-byte header, then records of fSizeRec bytes (954, or 950 in files of older
// writers), nothing between or after them; little-endian, packed:
//   header   0 fClose u8 | 1 fCount i32 | 5 fSizeRec i32 | 9 fDate f64 | 17 fFirstId u32 |
//           21 fLastId u32 | 25 fFather string[100]
//   record   layout in namespace anf below; ZONENUM exists in 954-byte records only.
// Files are opened without locks: the archive service is the only writer, readers go by
// the file length and never return a torn last record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "framework/archive/archive_stream.h"
#include "framework/archive/evdata.h"
#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"

namespace qardoa {

class EAnfFileException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EAnfFileException)
  using Exception::Exception;
};

class EAnfFileInvalidException : public EAnfFileException {
 public:
  QARDOA_EXCEPTION_CLASS(EAnfFileInvalidException)
  using EAnfFileException::EAnfFileException;
};

class EAnfFileEmptyException : public EAnfFileException {
 public:
  QARDOA_EXCEPTION_CLASS(EAnfFileEmptyException)
  using EAnfFileException::EAnfFileException;
};

namespace anf {
// Header
inline constexpr std::size_t hClose = 0;      // u8
inline constexpr std::size_t hCount = 1;      // i32
inline constexpr std::size_t hSizeRec = 5;    // i32
inline constexpr std::size_t hDate = 9;       // f64
inline constexpr std::size_t hFirstId = 17;   // u32
inline constexpr std::size_t hLastId = 21;    // u32
inline constexpr std::size_t hFather = 25;    // string[100]
inline constexpr std::size_t HeaderSize = 126;
static_assert(hCount == hClose + 1 && hSizeRec == hCount + 4 && hDate == hSizeRec + 4);
static_assert(hFirstId == hDate + 8 && hLastId == hFirstId + 4 && hFather == hLastId + 4);
static_assert(HeaderSize == hFather + 101);

// Record
inline constexpr std::size_t rId = 0;           // u32
inline constexpr std::size_t rCustNum = 4;      // i32
inline constexpr std::size_t rDateTime = 8;     // f64
inline constexpr std::size_t rCode = 16;        // i32
inline constexpr std::size_t rIdCust = 20;      // i32
inline constexpr std::size_t rEvClass = 24;     // i32
inline constexpr std::size_t rObjId = 28;       // i32
inline constexpr std::size_t rUserId = 32;      // i32
inline constexpr std::size_t rMsgId = 36;       // i32
inline constexpr std::size_t rIdXo = 40;        // i32
inline constexpr std::size_t rCodeName = 44;    // string[200]
inline constexpr std::size_t rObjName = 245;    // string[100]
inline constexpr std::size_t rUserName = 346;   // string[100]
inline constexpr std::size_t rAddInfo = 447;    // string[100]
inline constexpr std::size_t rXoName = 548;     // string[200]
inline constexpr std::size_t rAddInfo2 = 749;   // string[200]
inline constexpr std::size_t rZoneNum = 950;    // i32, 954-byte records only
inline constexpr std::size_t RecordSize950 = 950;
inline constexpr std::size_t RecordSize954 = 954;
static_assert(rCustNum == rId + 4 && rDateTime == rCustNum + 4 && rCode == rDateTime + 8);
static_assert(rIdCust == rCode + 4 && rEvClass == rIdCust + 4 && rObjId == rEvClass + 4);
static_assert(rUserId == rObjId + 4 && rMsgId == rUserId + 4 && rIdXo == rMsgId + 4);
static_assert(rCodeName == rIdXo + 4 && rObjName == rCodeName + 201 && rUserName == rObjName + 101);
static_assert(rAddInfo == rUserName + 101 && rXoName == rAddInfo + 101 && rAddInfo2 == rXoName + 201);
static_assert(RecordSize950 == rAddInfo2 + 201 && rZoneNum == RecordSize950 && RecordSize954 == rZoneNum + 4);

inline bool IsSupportedRecordSize(std::int64_t Size) { return Size == 950 || Size == 954; }

// Event <-> record of Record.size() bytes (950 or 954). Encode expects a zero-filled record.
void EncodeRecord(const TEvdata& Event, std::span<std::uint8_t> Record);
TEvdata DecodeRecord(std::span<const std::uint8_t> Record);
}  // namespace anf

class TAnfFile;

// The 126-byte header; fFather keeps its stored bytes.
struct TAnfHeader {
  bool fClose = false;
  std::int32_t fCount = 0;
  std::int32_t fSizeRec = 0;
  TDateTime fDate = 0;
  std::uint32_t fFirstId = 0;
  std::uint32_t fLastId = 0;
  std::array<std::uint8_t, 101> fFather{};

  static TAnfHeader Decode(std::span<const std::uint8_t, anf::HeaderSize> Bytes);
  void Encode(std::span<std::uint8_t, anf::HeaderSize> Bytes) const;
  // Reads 126 bytes at the stream's position when that many remain.
  bool Load(TArchiveStream& Stream);
  void Load(const TAnfFile& File);
  // Writes the 126 bytes at the stream's position; a short write is ignored.
  void Save(TArchiveStream& Stream) const;
  // fCount, fFirstId and fLastId agree.
  bool Equals(const TAnfHeader& Other) const;
  std::string Father() const;
  void SetFather(const std::string& Text);
};

class TAnfFile {
 public:
  using THeader = TAnfHeader;

  // Opens an existing day file. Raises EFileNotFoundException (message: the path) for a
  // missing file and EAnfFileEmptyException "<path>=0" for one of 0 to 125 bytes. A
  // read-write open repairs what a writer that died left behind (see the source).
  TAnfFile(const std::string& AFilename, bool Readonly);
  // Opens the day's file under the archive root, creating folders and file when missing.
  TAnfFile(TDateTime ADate, const std::string& APath);
  // Writes the header back when records were appended.
  ~TAnfFile();
  TAnfFile(const TAnfFile&) = delete;
  TAnfFile& operator=(const TAnfFile&) = delete;

  static std::string GetPath(const std::string& Path, TDateTime Date);
  // True and the date when the name is a day-file name; a name that fits the pattern but
  // not the calendar raises the date-encoding error.
  static bool Parse(const std::string& AFilename, TDateTime& Date);
  static bool IsValid(const std::string& AFilename);

  // Raises EAnfFileInvalidException when the header date differs from the name's date.
  void Validate() const;
  void Stepfwd();
  void Rewind();
  bool Seek(std::int32_t RecNo);
  bool Read(TEvdata& Evdata);
  // Raises EStreamReadError "Failed to read event from "<path>":<pos>" when record RecNo
  // exists but cannot be read.
  bool Read(std::int32_t RecNo, TEvdata& Evdata);
  void Read(THeader& Header) const { Header = fHeader; }
  bool Append(const TEvdata& Evdata);
  void Append(std::span<const TEvdata> Events);

  TDateTime Date() const { return fHeader.fDate; }
  std::int32_t Count() const { return fHeader.fCount; }
  std::uint32_t FirstId() const { return fHeader.fFirstId; }
  std::uint32_t LastId() const { return fHeader.fLastId; }
  std::string Father() const { return fHeader.Father(); }
  const std::string& Filename() const { return fs.Path(); }
  std::int64_t Size() const { return fs.Size(); }
  bool Modified() const { return fModified; }

 private:
  void OpenExisting(const std::string& AFilename, bool Readonly);
  void RepairOldWriterDate();
  void RecoverAfterDeadWriter();
  bool ReadNext(TEvdata& Evdata);
  std::uint32_t RecordId(std::int64_t RecNo);
  void WriteHeader();

  THeader fHeader;
  bool fReadonly = false;
  bool fModified = false;
  TArchiveStream fs;
};

}  // namespace qardoa
