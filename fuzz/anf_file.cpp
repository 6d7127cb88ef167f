// A daily event archive file as the readers and the archive service open it.
// Invariants: reading goes record by record up to the last whole record and no further;
// the writer's open repairs the file so that an appended event reads back as the last
// record; every failure is one of the archive's own errors.
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/archive/anf_file.h"
#include "framework/base/date_time.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TDateTime day = EncodeDate(2024, 5, 17);
  const std::string root = fuzz::ScratchFolder() + "/anf/";
  const std::string path = TAnfFile::GetPath(root, day);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fuzz::WriteFile(path, Data, Size);

  try {
    TAnfFile reader(path, true);
    try {
      reader.Validate();
    } catch (const EAnfFileInvalidException&) {
    }
    reader.Rewind();
    TEvdata event;
    std::int64_t records = 0;
    while (reader.Read(event)) ++records;
    // The stored count is outside data too: the record numbers around it are in 64 bits.
    const std::int64_t count = reader.Count();
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{1}, count - 1, count, records}) {
      if (n < INT32_MIN || n > INT32_MAX) continue;
      try {
        reader.Read(static_cast<std::int32_t>(n), event);
      } catch (const EStreamReadError&) {
      }
    }
  } catch (const EAnfFileException&) {
    return 0;
  }

  std::uint32_t appended = 0;
  {
    TAnfFile writer(day, root);
    if (writer.LastId() < 0xFFFFFFFFu) {
      TEvdata event;
      event.Id = writer.LastId() + 1;
      event.Code_Name = "fuzz";
      try {
        if (writer.Append(event)) appended = event.Id;
      } catch (const EStreamWriteError&) {
      }
    }
  }
  if (appended != 0) {
    TAnfFile reader(path, true);
    TAnfHeader header;
    reader.Read(header);
    const auto records = (reader.Size() - static_cast<std::int64_t>(anf::HeaderSize)) / header.fSizeRec;
    Check((reader.Size() - static_cast<std::int64_t>(anf::HeaderSize)) % header.fSizeRec == 0,
          "a torn record left behind the append");
    TEvdata last;
    Check(reader.Read(static_cast<std::int32_t>(records - 1), last) && last.Id == appended,
          "an appended event does not read back as the last record");
  }
  std::filesystem::remove(path);
  return 0;
}
