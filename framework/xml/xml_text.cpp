#include "framework/xml/xml_text.h"

#include <cerrno>
#include <climits>
#include <sstream>

namespace qardoa {

namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration;

bool ParseInt32(std::string_view s, int32_t& out) {
  if (s.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  if (base == 16) {
    // Hexadecimal covers the full 32-bit pattern, as "$FFFFFFFF" is -1.
    const auto bits = static_cast<int32_t>(static_cast<uint32_t>(v));
    out = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    return true;
  }
  if (negative) {
    if (v > static_cast<uint64_t>(INT32_MAX) + 1) return false;
    out = static_cast<int32_t>(-static_cast<int64_t>(v));
  } else {
    if (v > static_cast<uint64_t>(INT32_MAX)) return false;
    out = static_cast<int32_t>(v);
  }
  return true;
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

EXmlSyntaxException::EXmlSyntaxException(const std::string& description, std::ptrdiff_t offset)
    : Exception("XML syntax error: " + description + " at offset " +
                         std::to_string(offset)),
      fOffset(offset) {}

std::string XmlEmptyElement(std::string_view name) {
  std::string s = "<";
  s.append(name);
  s += " />";
  return s;
}

std::string XmlElement(std::string_view name, std::string_view value,
                       const std::vector<std::string>& attributes) {
  std::string s = "<";
  s.append(name);
  for (const auto& a : attributes) {
    s += ' ';
    s += a;
  }
  s += '>';
  s.append(value);
  s += "</";
  s.append(name);
  s += '>';
  return s;
}

XmlDocPtr XmlNewDoc(std::string_view version) {
  auto doc = std::make_unique<pugi::xml_document>();
  auto decl = doc->append_child(pugi::node_declaration);
  const std::string v(version);
  decl.append_attribute("version").set_value(v.c_str());
  decl.append_attribute("encoding").set_value("UTF-8");
  decl.append_attribute("standalone").set_value("yes");
  return doc;
}

bool XmlFreeDoc(XmlDocPtr& document) {
  if (!document) return false;
  document.reset();
  return true;
}

void XmlLoadText(pugi::xml_document& document, std::string_view text) {
  const auto result =
      document.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
  if (!result) throw EXmlSyntaxException(result.description(), result.offset);
}

std::string XmlSaveText(const pugi::xml_document& document) {
  StringWriter w;
  // The declaration is a node of our documents; pugixml must not add a second one.
  document.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(w.text);
}

std::string XmlDocToStr(const std::function<void(pugi::xml_document&)>& builder,
                        bool stripLineBreaks, bool stripDeclaration, bool stripRoot,
                        std::string_view version) {
  auto doc = XmlNewDoc(version);
  if (builder) builder(*doc);
  std::string text = XmlSaveText(*doc);
  if (stripLineBreaks) {
    std::erase(text, '\n');
    std::erase(text, '\r');
  }
  if (stripDeclaration) {
    const auto p = text.find("?>");
    text.erase(0, p == std::string::npos ? std::min<size_t>(1, text.size()) : p + 2);
  }
  if (stripRoot) {
    const auto root = doc->document_element();
    if (root) {
      const size_t n = std::string_view(root.name()).size();
      if (text.size() >= 2 * n + 5) {
        text = text.substr(n + 2, text.size() - (n + 2) - (n + 3));
      } else {
        text.clear();
      }
    }
  }
  return text;
}

std::string XmlWithDeclaration(std::string_view text, std::string_view version) {
  // "<?xml" followed by a name character opens a processing instruction such as
  // "<?xml-stylesheet": the text still needs its declaration.
  const bool declared = text.substr(0, 5) == "<?xml" &&
                        (text.size() == 5 || text[5] == ' ' || text[5] == '\t' ||
                         text[5] == '\r' || text[5] == '\n' || text[5] == '?');
  std::string full;
  if (!declared) {
    full = "<?xml version=\"";
    full.append(version);
    full += "\" standalone=\"yes\"?>";
  }
  full.append(text);
  return full;
}

bool XmlStrToDoc(std::string_view text, const std::function<bool(pugi::xml_document&)>& handler,
                 std::string_view version) {
  auto doc = XmlNewDoc(version);
  XmlLoadText(*doc, XmlWithDeclaration(text, version));
  return handler ? handler(*doc) : false;
}

bool XmlTryGetAttr(const pugi::xml_node& node, std::string_view name, std::string& value) {
  value.clear();
  if (!node) return false;
  const std::string n(name);
  value = node.attribute(n.c_str()).as_string();
  return true;
}

bool XmlTryGetIntAttr(const pugi::xml_node& node, std::string_view name, int32_t& value) {
  std::string s;
  if (!XmlTryGetAttr(node, name, s)) return false;
  return ParseInt32(s, value);
}

int32_t XmlGetIntAttr(const pugi::xml_node& node, std::string_view name, int32_t def) {
  int32_t v;
  return XmlTryGetIntAttr(node, name, v) ? v : def;
}

}  // namespace qardoa
