// A JSON or XML request text as the text interfaces read it through the format-neutral
// reader. Input: one byte picking JSON or XML, a first line holding a path of element
// names separated by "/", then the document.
// Invariants: malformed input raises the reader's own error; a text value read, written
// by the writer of the same format and read again, is the same text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/kernelsvc/crossfmt.h"
#include "framework/xml/xml_text.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa;
using qardoa::fuzz::Check;

namespace {

std::unique_ptr<ACrossfmtParser> Open(bool Json, std::string_view Text) {
  if (Json) return std::make_unique<TJsonCrossfmtParser>(Text);
  return std::make_unique<TXmlCrossfmtParser>(Text);
}

// Text that XML carries unchanged as element content.
bool XmlKeepsText(const std::string& Text) {
  bool visible = false;
  for (unsigned char c : Text) {
    if (c < 0x20 && c != '\t' && c != '\n') return false;
    if (c > 0x20) visible = true;
  }
  return visible;
}

void CheckRoundTrip(bool Json, const std::string& Text) {
  if (!Json && !XmlKeepsText(Text)) return;
  std::string doc;
  {
    std::unique_ptr<ACrossfmtPrinter> out;
    if (Json)
      out = std::make_unique<TJsonCrossfmtPrinter>(doc);
    else
      out = std::make_unique<TXmlCrossfmtPrinter>(doc);
    out->BeginGroup("root").AddElement("v", Text).EndGroup();
  }
  const TCrossValue back = Open(Json, doc)->GetValue({"root", "v"});
  Check(CrossValueToText(back) == Text, "a text value does not survive writing and reading");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  const bool json = (Data[0] & 1) == 0;
  const std::string_view rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::size_t eol = rest.find('\n');
  const std::string_view pathText = eol == std::string_view::npos ? rest : rest.substr(0, eol);
  const std::string_view text = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
  std::vector<std::string> path;
  for (std::size_t at = 0; at <= pathText.size() && path.size() < 8;) {
    const std::size_t slash = std::min(pathText.find('/', at), pathText.size());
    path.emplace_back(pathText.substr(at, slash - at));
    at = slash + 1;
  }

  std::unique_ptr<ACrossfmtParser> reader;
  try {
    reader = Open(json, text);
  } catch (const ECrossfmtException&) {
    return 0;
  } catch (const EXmlSyntaxException&) {
    return 0;
  }
  for (std::size_t n = 1; n <= path.size(); ++n) {
    const std::vector<std::string> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
    const TCrossValue value = reader->GetValue(prefix);
    if (const auto* s = std::get_if<std::string>(&value)) CheckRoundTrip(json, *s);
  }
  return 0;
}
