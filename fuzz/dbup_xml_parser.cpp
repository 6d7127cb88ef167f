// The update library's XML reader over any text, at every level it is asked for.
// Input: one byte choosing the level (-1 to 6), then the text.
// Invariant: every element found is of the level asked for; nothing is read outside the text.
#include <cstdint>
#include <string>

#include "dbupdate/qrddbupdate/xml_parser.h"
#include "fuzz/fuzz_support.h"

using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const std::int32_t level = static_cast<std::int32_t>(Data[0] % 8) - 1;
  qardoa::dbup::TXMLParser parser;
  parser.xmlToParse(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  parser.Parse(level);
  for (const auto& node : parser.nodesList) {
    Check(level == -1 || node.level == level, "an element of another level");
  }
  (void)parser.getNodeListAsText();
  return 0;
}
