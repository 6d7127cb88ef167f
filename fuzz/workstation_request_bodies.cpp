// The binary bodies of the workstation requests: alarm actions (two forms), patrol marks,
// counted id lists, scheme lists and the picture and scheme-pack relays. The first byte
// picks the body. Invariants: every call ends; an accepted body holds every byte it was
// read from, a counted list holds no more ids than its bytes, and a refusal names its
// reason.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/requests/workstation_request_bodies.h"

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
  bool ok = false;
  switch (Data[0] % 7) {
    case 0: {
      krn::TAlarmActionRequest r;
      ok = krn::ParseAlarmActionBody(body, r, error);
      Check(ok == (body.size() >= 24), "an alarm action accepted against its length");
      if (ok) Check(r.Text.size() <= 3 * (body.size() - 24), "an action text longer than its bytes");
      break;
    }
    case 1: {
      krn::TAlarmActionRequest r;
      ok = krn::ParseAlarmActionV2Body(body, r, error);
      if (ok) Check(body.size() >= 28 && r.Text.size() <= 3 * (body.size() - 28), "a counted text past its body");
      break;
    }
    case 2: {
      krn::TPatrolMarkRequest r;
      ok = krn::ParsePatrolMarkBody(body, r, error);
      Check(ok == (body.size() >= 16), "a patrol mark accepted against its length");
      break;
    }
    case 3: {
      std::vector<std::int32_t> ids;
      ok = krn::ParseCountedIds(body, 4, ids, error);
      if (ok) Check(8 + 4 * ids.size() <= body.size(), "more ids than the body holds");
      break;
    }
    case 4: {
      krn::TPlanlistRequest r;
      ok = krn::ParsePlanlistBody(body, r, error);
      if (ok) Check(5 + 4 * r.Ids.size() <= body.size(), "more scheme ids than the body holds");
      break;
    }
    case 5: {
      krn::TCustimgRelay r;
      ok = krn::ParseCustimgBody(body, r, error);
      Check(ok == (body.size() >= 23), "a picture relay accepted against its length");
      break;
    }
    default: {
      krn::TSchemepackRelay r;
      ok = krn::ParseSchemepackBody(body, r, error);
      Check(ok == (body.size() >= 21), "a scheme-pack relay accepted against its length");
      break;
    }
  }
  Check(ok || !error.empty(), "a refusal without its reason");
  return 0;
}
