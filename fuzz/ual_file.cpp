// A daily user-action archive as its readers and its writer open it.
// Invariants: reading stops at the last whole record; the writer's open repairs the file
// so that an appended action reads back as the last record.
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/archive/ual_file.h"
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
  const std::string root = fuzz::ScratchFolder() + "/ual/";
  const std::string path = TUalFile::GetPath(root, day);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fuzz::WriteFile(path, Data, Size);
  {
    TUalFile reader(path);
    reader.Rewind();
    TUseract action;
    std::int64_t records = 0;
    while (reader.Read(action)) ++records;
    if (reader.Header().SizeRec == static_cast<std::int32_t>(ual::RecordSize))
      Check(records == std::max<std::int64_t>(reader.Size() - 125, 0) / 297, "records skipped or invented");
  }
  std::int32_t appended = 0;
  {
    TUalFile writer(day, root, "fuzz");
    if (writer.Header().LastId < INT32_MAX) {
      const TUseract action = TUseract::Create(writer.Header().LastId + 1, day, 1, 2, "host", 3, "user", "fuzz");
      if (writer.Append(action)) appended = action.Id;
    }
  }
  if (appended != 0) {
    TUalFile reader(path);
    reader.Rewind();
    TUseract action;
    TUseract last;
    while (reader.Read(action)) last = action;
    Check(last.Id == appended && last.Descr == "fuzz", "an appended action does not read back last");
  }
  std::filesystem::remove(path);
  return 0;
}
