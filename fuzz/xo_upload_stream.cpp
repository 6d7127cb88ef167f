// The key-holder upload stream and the values of its update document. Invariants: every
// call ends; a stream is accepted only when its lengths fit it, and then the photo has
// exactly P bytes (none for P <= 0); the document's values are read without a throw.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/feeds/xo_upload_stream.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  krn::TXoUpload upload;
  std::string error;
  const bool read = krn::ReadXoUploadStream(std::span<const std::uint8_t>(Data, Size), upload, error);
  if (Size < 8) {
    Check(!read, "a stream shorter than its header accepted");
    return 0;
  }
  std::int32_t n = 0;
  std::int32_t p = 0;
  std::memcpy(&n, Data, 4);
  std::memcpy(&p, Data + 4, 4);
  const std::uint64_t need = 8 + static_cast<std::uint64_t>(n < 0 ? 0 : n) + static_cast<std::uint64_t>(p > 0 ? p : 0);
  Check(read == (n >= 0 && need <= Size), "acceptance does not follow the lengths");
  Check(read || !error.empty(), "a refusal without its reason");
  if (!read) return 0;
  Check(upload.PhotoLen == p, "the photo length changed");
  Check(upload.Photo.size() == static_cast<std::size_t>(p > 0 ? p : 0), "photo bytes differ from P");
  const krn::TXoUpdateValues values = krn::ReadXoUpdateValues(upload.Xml);
  Check(values.Phones.size() <= upload.Xml.size() && values.Keys.size() <= upload.Xml.size(),
        "a block longer than its document");
  return 0;
}
