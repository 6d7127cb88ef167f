#include "framework/kernelsvc/crossfmt.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/base/str_array.h"
#include "framework/kernelsvc/xml_utils.h"
#include "framework/xml/xml_text.h"

namespace qardoa {

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string RealToText(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

TCrossValue JsonToValue(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return j.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const auto u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(u);
      return static_cast<double>(u);
    }
    case nlohmann::json::value_t::number_float:
      return j.get<double>();
    case nlohmann::json::value_t::string:
      return j.get<std::string>();
    default:
      return std::monostate{};
  }
}

// Walks a path of the form name(.name|[n])* from the top value.
const nlohmann::json* FindJsonPath(const nlohmann::json& top, std::string_view path) {
  const nlohmann::json* cur = &top;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') {
      ++i;
      continue;
    }
    if (path[i] == '[') {
      const auto close = path.find(']', i);
      if (close == std::string_view::npos) return nullptr;
      size_t index = 0;
      const auto r = std::from_chars(path.data() + i + 1, path.data() + close, index);
      if (r.ec != std::errc() || r.ptr != path.data() + close) return nullptr;
      if (!cur->is_array() || index >= cur->size()) return nullptr;
      cur = &(*cur)[index];
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < path.size() && path[end] != '.' && path[end] != '[') ++end;
    if (!cur->is_object()) return nullptr;
    const auto it = cur->find(std::string(path.substr(i, end - i)));
    if (it == cur->end()) return nullptr;
    cur = &*it;
    i = end;
  }
  return cur;
}

}  // namespace

bool CrossValueIsNull(const TCrossValue& V) { return std::holds_alternative<std::monostate>(V); }

std::string CrossValueToText(const TCrossValue& V) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return RealToText(d); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, V);
}

// ---- readers ----

bool ACrossfmtParser::SplitElement(std::string_view Element, PathElement& Out) {
  size_t i = 0;
  while (i < Element.size() && IsWordChar(Element[i])) ++i;
  if (i == 0) return false;
  Out.Name = std::string(Element.substr(0, i));
  Out.Index = -1;
  // Trailing characters after the last complete "[digits]" are ignored.
  while (i < Element.size() && Element[i] == '[') {
    size_t j = i + 1;
    while (j < Element.size() && Element[j] >= '0' && Element[j] <= '9') ++j;
    if (j == i + 1 || j >= Element.size() || Element[j] != ']') break;
    int64_t index = 0;
    const auto r = std::from_chars(Element.data() + i + 1, Element.data() + j, index);
    // An index beyond any real list cannot resolve.
    Out.Index = r.ec == std::errc() ? index : std::numeric_limits<int64_t>::max();
    i = j + 1;
  }
  return true;
}

TCrossValue ACrossfmtParser::GetValue(const std::vector<std::string>& Path) {
  fLastPath.clear();
  for (size_t i = 0; i < Path.size(); ++i) {
    if (i) fLastPath += " -> ";
    fLastPath += Path[i];
  }
  return DoGetValue(Path);
}

bool ACrossfmtParser::GetValue(const std::vector<std::string>& Path, TCrossValue& AValue) {
  AValue = GetValue(Path);
  if (CrossValueIsNull(AValue)) return false;
  if (const auto* s = std::get_if<std::string>(&AValue)) return !s->empty();
  return true;
}

TJsonCrossfmtParser::TJsonCrossfmtParser(std::string_view AStream) {
  try {
    fJson = nlohmann::json::parse(AStream.begin(), AStream.end());
  } catch (const nlohmann::json::exception& e) {
    throw ECrossfmtException(std::string("Bad JSON: ") + e.what());
  }
}

bool TJsonCrossfmtParser::BuildJsonPath(const std::vector<std::string>& Path,
                                        std::string& JsonPath) {
  JsonPath.clear();
  for (size_t i = 1; i < Path.size(); ++i) {
    PathElement e;
    if (!SplitElement(Path[i], e)) return false;
    // A JSON array has no member names; the XML form of a list names its members.
    if (e.Index >= 0) e.Name.clear();
    if (!e.Name.empty() && !JsonPath.empty()) JsonPath += '.';
    JsonPath += e.Name;
    if (e.Index >= 0) JsonPath += "[" + std::to_string(e.Index) + "]";
  }
  return true;
}

TCrossValue TJsonCrossfmtParser::DoGetValue(const std::vector<std::string>& Path) {
  std::string path;
  if (!BuildJsonPath(Path, path) || path.empty()) return std::monostate{};
  const auto* found = FindJsonPath(fJson, path);
  return found ? JsonToValue(*found) : TCrossValue{};
}

TXmlCrossfmtParser::TXmlCrossfmtParser(std::string_view AStream) {
  auto doc = kxml::LoadXmlDocument(AStream, "1.0");
  fXml.reset(*doc);
}

TCrossValue TXmlCrossfmtParser::DoGetValue(const std::vector<std::string>& Path) {
  if (Path.empty()) return std::monostate{};
  pugi::xml_node node = fXml.document_element();
  if (!node || !SameTextAscii(node.name(), Path[0])) return std::monostate{};
  if (Path.size() < 2) return std::monostate{};
  for (size_t i = 1; i < Path.size(); ++i) {
    PathElement e;
    if (!SplitElement(Path[i], e)) return std::monostate{};
    node = node.child(e.Name.c_str());
    for (int64_t k = 0; node && k < e.Index; ++k) node = node.next_sibling();
    if (!node) return std::monostate{};
  }
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
    return std::string(node.value());
  const auto text = node.text();
  if (!text) return std::monostate{};
  return std::string(text.get());
}

// ---- JSON writer ----

TJsonCrossfmtPrinter::TJsonCrossfmtPrinter(std::string& AStream, bool EndOnFree)
    : fEndOnFree(EndOnFree), fStream(AStream) {}

TJsonCrossfmtPrinter::~TJsonCrossfmtPrinter() {
  if (!fEndOnFree) return;
  while (!fOpen.empty()) {
    fStream += fOpen.back() == Container::Object ? '}' : ']';
    fOpen.pop_back();
  }
}

void TJsonCrossfmtPrinter::WriteName(std::string_view AKey) {
  if (!fFirstInContainer) fStream += ',';
  fFirstInContainer = false;
  if (fOpen.back() == Container::Object) {
    fStream += nlohmann::json(std::string(AKey)).dump(-1, ' ', false,
                                                       nlohmann::json::error_handler_t::replace);
    fStream += ':';
  }
}

void TJsonCrossfmtPrinter::BeginContainer(std::string_view AKey, Container Kind) {
  if (fOpen.empty()) {
    if (fDone) throw ECrossfmtException("Bad container");
  } else {
    WriteName(AKey);
  }
  fStream += Kind == Container::Object ? '{' : '[';
  fOpen.push_back(Kind);
  fFirstInContainer = true;
}

void TJsonCrossfmtPrinter::EndContainer(Container Kind) {
  if (fOpen.empty() || fOpen.back() != Kind) throw ECrossfmtException("Bad container");
  fStream += Kind == Container::Object ? '}' : ']';
  fOpen.pop_back();
  fFirstInContainer = false;
  if (fOpen.empty()) fDone = true;
}

ACrossfmtPrinter& TJsonCrossfmtPrinter::BeginGroup(std::string_view AKey) {
  BeginContainer(AKey, Container::Object);
  return *this;
}

ACrossfmtPrinter& TJsonCrossfmtPrinter::EndGroup() {
  EndContainer(Container::Object);
  return *this;
}

ACrossfmtPrinter& TJsonCrossfmtPrinter::BeginList(std::string_view AKey) {
  BeginContainer(AKey, Container::Array);
  return *this;
}

ACrossfmtPrinter& TJsonCrossfmtPrinter::EndList() {
  EndContainer(Container::Array);
  return *this;
}

ACrossfmtPrinter& TJsonCrossfmtPrinter::AddElement(std::string_view AKey,
                                                    const TCrossValue& AValue) {
  if (fOpen.empty()) throw ECrossfmtException("Bad container");
  WriteName(AKey);
  nlohmann::json v;
  std::visit(
      [&v](const auto& x) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) v = x;
      },
      AValue);
  fStream += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return *this;
}

// ---- XML writer ----

TXmlCrossfmtPrinter::TXmlCrossfmtPrinter(std::string& AStream, bool EndOnFree, bool SelfClosing)
    : fEndOnFree(EndOnFree), fSelfClosing(SelfClosing), fStream(AStream) {}

TXmlCrossfmtPrinter::~TXmlCrossfmtPrinter() {
  if (!fEndOnFree) return;
  while (!fNodes.empty()) EndNode();
}

void TXmlCrossfmtPrinter::FinishStartTag() {
  if (!fCloseNode) return;
  fStream += '>';
  fCloseNode = false;
}

void TXmlCrossfmtPrinter::BeginNode(std::string_view AKey) {
  FinishStartTag();
  fStream += '<';
  fStream.append(AKey);
  fCloseNode = true;
  fNodes.emplace_back(AKey);
}

void TXmlCrossfmtPrinter::EndNode() {
  if (fNodes.empty()) throw ECrossfmtException("Bad container");
  const std::string name = std::move(fNodes.back());
  fNodes.pop_back();
  if (fCloseNode && fSelfClosing) {
    fStream += "/>";
    fCloseNode = false;
    return;
  }
  FinishStartTag();
  fStream += "</" + name + ">";
}

ACrossfmtPrinter& TXmlCrossfmtPrinter::BeginGroup(std::string_view AKey) {
  BeginNode(AKey);
  return *this;
}

ACrossfmtPrinter& TXmlCrossfmtPrinter::EndGroup() {
  EndNode();
  return *this;
}

ACrossfmtPrinter& TXmlCrossfmtPrinter::BeginList(std::string_view AKey) {
  BeginNode(AKey);
  return *this;
}

ACrossfmtPrinter& TXmlCrossfmtPrinter::EndList() {
  EndNode();
  return *this;
}

ACrossfmtPrinter& TXmlCrossfmtPrinter::AddElement(std::string_view AKey,
                                                   const TCrossValue& AValue) {
  FinishStartTag();
  fStream += '<';
  fStream.append(AKey);
  fStream += '>';
  fStream += kxml::XmlEscape(CrossValueToText(AValue));
  fStream += "</";
  fStream.append(AKey);
  fStream += '>';
  return *this;
}

}  // namespace qardoa
