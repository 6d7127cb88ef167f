// A unit's daily GPS parameter archive (a cQrdgz image) as the report service opens it.
// The entries are then collected into track points as the report service does.
// Invariants: every failure is one of the archive's or the decompressor's errors; the
// entries read are the whole 67-byte entries behind the header; collecting points moves
// forward through the entries; a point's 81-byte form reads back to the same bytes; the
// working copy is gone once the object is.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/archive/gnz_file.h"
#include "framework/archive/patharch_point.h"
#include "framework/base/date_time.h"
#include "framework/compress/synlz.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string root = fuzz::ScratchFolder() + "/gnz";
  const std::string path = TGnzFile::GetPath(root, "U1", EncodeDate(2024, 5, 17));
  const std::string folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder);
  fuzz::WriteFile(path, Data, Size);
  try {
    TGnzFile file(path);
    TObjParamsExtArr entries;
    const bool any = file.Read(entries);
    Check(any == !entries.empty(), "Read answers against its entries");
    Check(static_cast<std::int64_t>(entries.size()) == std::max<std::int64_t>(file.InnerSize(), 0) / 67,
          "entries differ from the whole entries of the image");
    for (std::uint32_t filter : {0u, 1u, 3u}) {
      std::int32_t index = 0;
      TPatharchPoint point;
      for (;;) {
        const std::int32_t before = index;
        if (!FindNextArchPath(point, entries, index, filter, -1)) break;
        Check(index > before && index <= static_cast<std::int32_t>(entries.size()),
              "collecting a point did not move forward");
        std::array<std::uint8_t, PatharchPointSize> bytes{};
        std::array<std::uint8_t, PatharchPointSize> again{};
        WritePatharchPoint(point, bytes);
        WritePatharchPoint(ReadPatharchPoint(bytes), again);
        Check(bytes == again, "a track point does not read back to its bytes");
      }
    }
  } catch (const Exception&) {
  } catch (const ESynLzError&) {
  }
  std::filesystem::remove(path);
  std::error_code ec;
  Check(std::filesystem::is_empty(folder, ec), "a working copy outlived its archive object");
  return 0;
}
