// A unit's daily GPS parameter archive (a cQrdgz image) as the report service opens it.
// Invariants: every failure is one of the archive's or the decompressor's errors; the
// entries read are the whole 67-byte entries behind the header; the working copy is gone
// once the object is.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/archive/gnz_file.h"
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
  } catch (const Exception&) {
  } catch (const ESynLzError&) {
  }
  std::filesystem::remove(path);
  std::error_code ec;
  Check(std::filesystem::is_empty(folder, ec), "a working copy outlived its archive object");
  return 0;
}
