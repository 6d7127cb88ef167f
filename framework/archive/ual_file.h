// The daily user-action archive "Ua_YYYY_MM_DD.ual" under <root>YYYY/MM/: who did what,
// from which computer and in which program. Little-endian, packed:
//   header 125 bytes: 0 Count i32 | 4 SizeRec i32 (297) | 8 Date f64 | 16 FirstId i32 |
//                     20 LastId i32 | 24 fPultName string[100]
//   records of 297 bytes, layout in namespace ual below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "framework/archive/archive_stream.h"
#include "framework/base/date_time.h"

namespace qardoa {

struct TUseract {
  std::int32_t Id = 0;
  TDateTime DateTime = 0;
  std::int32_t AppId = 0;
  std::int32_t HostId = 0;
  std::string HostName;
  std::int32_t UserId = 0;
  std::string UserName;
  std::string Descr;

  static TUseract Create(std::int32_t Id, TDateTime DateTime, std::int32_t AppId, std::int32_t HostId,
                         std::string HostName, std::int32_t UserId, std::string UserName, std::string Descr);
  bool operator==(const TUseract&) const = default;
};

namespace ual {
inline constexpr std::size_t hCount = 0;      // i32
inline constexpr std::size_t hSizeRec = 4;    // i32
inline constexpr std::size_t hDate = 8;       // f64
inline constexpr std::size_t hFirstId = 16;   // i32
inline constexpr std::size_t hLastId = 20;    // i32
inline constexpr std::size_t hPultName = 24;  // string[100]
inline constexpr std::size_t HeaderSize = 125;
static_assert(hSizeRec == hCount + 4 && hDate == hSizeRec + 4 && hFirstId == hDate + 8);
static_assert(hLastId == hFirstId + 4 && hPultName == hLastId + 4 && HeaderSize == hPultName + 101);

inline constexpr std::size_t rId = 0;         // i32
inline constexpr std::size_t rDateTime = 4;   // f64
inline constexpr std::size_t rAppId = 12;     // i32
inline constexpr std::size_t rHostId = 16;    // i32
inline constexpr std::size_t rHostName = 20;  // string[30]
inline constexpr std::size_t rUserId = 51;    // i32
inline constexpr std::size_t rUserName = 55;  // string[40]
inline constexpr std::size_t rDescr = 96;     // string[200]
inline constexpr std::size_t RecordSize = 297;
static_assert(rDateTime == rId + 4 && rAppId == rDateTime + 8 && rHostId == rAppId + 4);
static_assert(rHostName == rHostId + 4 && rUserId == rHostName + 31 && rUserName == rUserId + 4);
static_assert(rDescr == rUserName + 41 && RecordSize == rDescr + 201);

// Encode expects a zero-filled record.
void EncodeRecord(const TUseract& Action, std::span<std::uint8_t, RecordSize> Record);
TUseract DecodeRecord(std::span<const std::uint8_t, RecordSize> Record);
}  // namespace ual

struct TUalHeader {
  std::int32_t Count = 0;
  std::int32_t SizeRec = 0;
  TDateTime Date = 0;
  std::int32_t FirstId = 0;
  std::int32_t LastId = 0;
  std::array<std::uint8_t, 101> fPultName{};

  static TUalHeader Decode(std::span<const std::uint8_t, ual::HeaderSize> Bytes);
  void Encode(std::span<std::uint8_t, ual::HeaderSize> Bytes) const;
  std::string PultName() const;
  void SetPultName(const std::string& Text);
};

class TUalFile {
 public:
  using THeader = TUalHeader;

  // Opens an existing file for reading and appending; EFileNotFoundException (message:
  // the path) when it is missing. Count and ids come from the whole records when a dead
  // writer left them behind; a torn last record is cut at the first append.
  explicit TUalFile(const std::string& Filename);
  // Opens the day's file under the root (used as given: it ends with a separator),
  // creating folders and file when missing. This is the writer's open: it repairs at once
  // what a writer that died left behind.
  TUalFile(TDateTime Date, const std::string& Path, const std::string& PultName);
  // Writes the header back when records were appended.
  ~TUalFile();
  TUalFile(const TUalFile&) = delete;
  TUalFile& operator=(const TUalFile&) = delete;

  void Stepfwd();
  void Rewind();
  bool Read(TUseract& Useract);
  // False, with nothing changed, when the id is not above LastId or the record size is not
  // 297, the position lies inside the header, or the record could not be written whole.
  bool Append(const TUseract& Useract);
  void Append(std::span<const TUseract> Useracts);

  static std::string GetPath(const std::string& Path, TDateTime Date);
  static bool Parse(const std::string& Filename, TDateTime& Date);

  TDateTime Date() const { return header.Date; }
  const std::string& Filename() const { return fs.Path(); }
  std::int64_t Size() const { return fs.Size(); }
  bool Modified() const { return fModified; }
  const THeader& Header() const { return header; }

 private:
  void OpenExisting(const std::string& Filename);
  void RebuildHeaderFromRecords();
  void PrepareToWrite();
  std::int32_t RecordId(std::int64_t RecNo);
  void WriteHeader();

  bool fModified = false;
  bool fHeaderRebuilt = false;
  TArchiveStream fs;
  THeader header;
};

}  // namespace qardoa
