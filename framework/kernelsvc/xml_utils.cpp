#include "framework/kernelsvc/xml_utils.h"

namespace qardoa::kxml {

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

std::string XmlElement(std::string_view Value, std::string_view Name,
                       const std::vector<std::string>& Attributes) {
  return qardoa::XmlElement(Name, Value, Attributes);
}

std::string XmlIntElement(int32_t Value, std::string_view Name) {
  return qardoa::XmlElement(Name, std::to_string(Value));
}

XmlDocPtr NewXmlDocument(std::string_view Version) { return XmlNewDoc(Version); }

bool FreeXmlDocument(XmlDocPtr& Document) { return XmlFreeDoc(Document); }

XmlDocPtr LoadXmlDocument(std::string_view Text, std::string_view Version) {
  auto doc = XmlNewDoc(Version);
  if (Text.empty()) return doc;
  XmlLoadText(*doc, XmlWithDeclaration(Text, Version));
  return doc;
}

std::string XmlDocumentText(const std::function<void(pugi::xml_document&)>& Build, bool OneLine,
                            bool NoDeclaration, bool NoRoot, std::string_view Version) {
  return XmlDocToStr(Build, OneLine, NoDeclaration, NoRoot, Version);
}

std::string XmlEscape(std::string_view S) {
  std::string r(S);
  ReplaceAll(r, "&", "&amp;");
  ReplaceAll(r, "<", "&lt;");
  ReplaceAll(r, ">", "&gt;");
  ReplaceAll(r, "\"", "&quot;");
  ReplaceAll(r, "'", "&apos;");
  return r;
}

std::string XmlUnescape(std::string_view S) {
  std::string r(S);
  ReplaceAll(r, "&apos;", "'");
  ReplaceAll(r, "&quot;", "\"");
  ReplaceAll(r, "&gt;", ">");
  ReplaceAll(r, "&lt;", "<");
  ReplaceAll(r, "&amp;", "&");
  return r;
}

}  // namespace qardoa::kxml
