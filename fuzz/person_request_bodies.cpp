// The binary bodies of the person-file requests: the photo query, the key holder's
// information query, ids to the end of the body, the report-blank query, and the parts of a
// bulk upload against a small cap. The first byte picks the body. Invariants: every call
// ends; an accepted body holds every byte it was read from; a refusal names its reason; the
// upload buffer never passes its cap and a discarded upload leaves it empty.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/requests/bulk_upload.h"
#include "kernel/requests/person_request_bodies.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

namespace {

// Cuts the body into parts at every 0xFF byte and feeds them to one upload.
void BulkParts(std::span<const std::uint8_t> Body) {
  constexpr std::size_t kCap = 64;
  krn::TKrnMemoryStream buffer;
  bool discarded = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= Body.size(); ++i) {
    if (i < Body.size() && Body[i] != 0xFF) continue;
    const krn::TBulkPart got = krn::AddBulkPart(buffer, discarded, Body.subspan(start, i - start), kCap);
    Check(buffer.Bytes.size() <= kCap, "an upload buffer past its cap");
    if (got == krn::TBulkPart::Overflowed || got == krn::TBulkPart::Dropped || got == krn::TBulkPart::EndDropped)
      Check(buffer.Bytes.empty(), "a discarded upload left data behind");
    if (got == krn::TBulkPart::End) buffer.Bytes.clear();
    start = i + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::span<const std::uint8_t> body(Data + 1, Size - 1);
  std::string error;
  bool ok = false;
  switch (Data[0] % 5) {
    case 0: {
      krn::TPhotoQuery q;
      ok = krn::ParsePhotoQueryBody(body, q, error);
      if (ok) Check(q.Sha1Text.size() <= 3 * (body.size() - 8), "a photo text longer than its bytes");
      break;
    }
    case 1: {
      krn::TXoInfoQuery q;
      ok = krn::ParseXoInfoQueryBody(body, q, error);
      Check(ok == (body.size() == 4 || body.size() >= 8), "a key holder query accepted against its length");
      break;
    }
    case 2: {
      std::vector<std::int32_t> ids;
      ok = krn::ParseIdsToEnd(body, ids, error);
      Check(ok == (body.size() % 4 == 0), "ids accepted against the body's length");
      if (ok) Check(ids.size() * 4 == body.size(), "ids other than the body holds");
      break;
    }
    case 3: {
      krn::TBlankQuery q;
      ok = krn::ParseBlankQueryBody(body, q, error);
      if (ok) Check(body.size() >= (q.ByParam ? 9u : 4u), "a blank query read past its body");
      break;
    }
    default:
      BulkParts(body);
      return 0;
  }
  Check(ok || !error.empty(), "a refusal without its reason");
  return 0;
}
