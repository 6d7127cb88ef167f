// A change message's item list as clients, peer kernels and the database manager send it:
// the bytes are the compressed CMP_STR value (in the kernel's code page) followed by the
// plain items the message may also hold.
// Invariants: a list that does not inflate leaves its text as it was; an inflated list is
// never larger than the limit; taking items always ends, each take shortening the text;
// the "</ID>" pieces are the text's own characters, in order.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/text/conversions.h"
#include "fuzz/fuzz_support.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/transport/change_dispatch.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {
constexpr std::uint32_t kLimit = 1u << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string text = qardoa::CodepageToStr(bytes, false);

  std::string list = text;
  if (krn::ZDecompressStrInPlace(list, kLimit)) {
    std::string back;
    if (qardoa::TryStrToCodepage(list, back, false)) Check(back.size() <= kLimit, "a list inflated past the limit");
  } else {
    Check(list == text, "a list that did not inflate changed its text");
  }

  std::string items = list;
  std::string item;
  std::size_t takes = 0;
  while (krn::TakeItem(items, "XO", item)) Check(++takes <= Size + list.size(), "taking items does not end");

  std::string joined;
  for (const std::string& piece : krn::CutAtId(list)) {
    joined += piece;
    std::int32_t id = 0;
    (void)krn::PieceId(piece, id);
  }
  Check(list.compare(0, joined.size(), joined) == 0, "pieces that are not the text's own");
  return 0;
}
