// The bodies of the crew requests a client sends: the post state (a counted text, the crew,
// an optional status id), the accept and the drop (two ids each). The first byte picks the
// body. Invariants: every call ends; a body that is read uses no more bytes than it has,
// and a post state read from a body of n bytes has a text of at most n - 8 characters
// (three UTF-8 bytes at most for each byte of the code page).
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/dbops/crew_bodies.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::span<const std::uint8_t> body(Data + 1, Size - 1);
  std::string error;
  switch (Data[0] % 3) {
    case 0: {
      krn::TGzPoStateBody parsed;
      if (krn::ParseGzPoStateBody(body, parsed, error)) {
        Check(body.size() >= 8, "a post state shorter than its count and crew");
        Check(parsed.Status.size() <= 3 * (body.size() - 8), "a status longer than its bytes");
      } else {
        Check(!error.empty(), "a refusal without its reason");
      }
      break;
    }
    case 1: {
      std::int32_t card = 0, crew = 0;
      Check(krn::ParseGzAcceptBody(body, card, crew, error) == (body.size() >= 8), "accept read past its body");
      break;
    }
    default: {
      std::int32_t crew = 0, card = 0;
      Check(krn::ParseGzDropCustBody(body, crew, card, error) == (body.size() >= 8), "drop read past its body");
      break;
    }
  }
  return 0;
}
