// An XML text read by the framework's XML routines, as the kernel services read the
// documents they are sent. Every element's attributes are read as text and as integers.
// Invariants: a syntax error raises EXmlSyntaxException; a document read and written
// reads back to the same text; unescaping what was escaped gives the text back.
#include <cstdint>
#include <string>

#include "framework/kernelsvc/xml_utils.h"
#include "framework/xml/xml_text.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

namespace {

void ReadAttributes(const pugi::xml_node& Node) {
  for (const pugi::xml_node& child : Node.children()) {
    for (const pugi::xml_attribute& a : child.attributes()) {
      std::string text;
      XmlTryGetAttr(child, a.name(), text);
      std::int32_t value = 0;
      XmlTryGetIntAttr(child, a.name(), value);
      XmlGetIntAttr(child, a.name(), -1);
    }
    ReadAttributes(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  Check(kxml::XmlUnescape(kxml::XmlEscape(text)) == text, "escaping does not reverse");
  std::string saved;
  try {
    XmlStrToDoc(
        text,
        [&](pugi::xml_document& doc) {
          ReadAttributes(doc);
          saved = XmlSaveText(doc);
          return true;
        },
        "1.0");
  } catch (const EXmlSyntaxException&) {
    return 0;
  }
  XmlDocPtr again = kxml::LoadXmlDocument(saved, "1.0");
  Check(XmlSaveText(*again) == saved, "a document written does not read back to its text");
  return 0;
}
