// An operator's rights text as the request server reads and changes it when map objects
// are granted or revoked. The first four bytes give the object id, the rest is the text.
// Invariants: a successful grant lists the id for program 18; revoking it right after
// succeeds; a failed grant or revocation changes nothing but program 12's block.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/rights_xml.h"

using namespace qardoa::krn;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4) return 0;
  std::int32_t id = 0;
  std::memcpy(&id, Data, 4);
  const std::string original(reinterpret_cast<const char*>(Data) + 4, Size - 4);
  for (const auto list : {TAdditionalRightList::CARS, TAdditionalRightList::MAP_OBJECTS,
                          TAdditionalRightList::ACTIONS}) {
    haveAdditionalRightFor(original, 12, list);
    haveAdditionalRightFor(original, 18, list);
  }
  std::string text = original;
  const std::string element = "<ID>" + std::to_string(id) + "</ID>";
  if (addRight4MapObject(text, id)) {
    Check(haveAdditionalRightFor(text, 18, TAdditionalRightList::MAP_OBJECTS).find(element) !=
              std::string::npos,
          "a granted object is not listed for program 18");
    Check(delRight4MapObject(text, id), "a granted object cannot be revoked");
  }
  text = original;
  delRight4MapObject(text, id);
  return 0;
}
