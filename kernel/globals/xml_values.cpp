#include "kernel/globals/xml_values.h"

#include <exception>

#include "framework/text/conversions.h"
#include "framework/text/text_case.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"

namespace qardoa::krn {
namespace {

constexpr auto npos = std::string::npos;

// A whole trimmed text as an integer by the framework's rule.
bool XmlValToInt(const std::string& Text, std::int32_t& Value) {
  const std::string_view t = TrimBlanks(Text);
  return !t.empty() && TryStrToInt32(t, Value);
}

std::string XmlValTrimmed(const std::string& Text) { return std::string(TrimBlanks(Text)); }

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

std::string ReaderWhere(const std::string& Routine, const std::string& XML,
                        const std::string& NodeName, const std::string& Extra,
                        const char* Result) {
  return " ii_aux_3." + Routine + "(XML:" + Quoted(XmlTextForLog(XML)) +
         ", NodeName:" + Quoted(NodeName) + Extra + "): " + Result;
}

template <typename T, typename F>
T Guarded(const std::string& Routine, const std::string& XML, const std::string& NodeName,
          const std::string& Extra, const char* Result, T Fallback, F&& Body) {
  try {
    return Body();
  } catch (const std::exception& e) {
    KrnLogError(ReaderWhere(Routine, XML, NodeName, Extra, Result), e.what());
    return Fallback;
  }
}

// The element's content span [From, To) in Text found through Upper (a same-length
// upper-cased copy) with the upper-cased tags; false when either tag is missing.
bool FindElement(const std::string& Upper, const std::string& Open, const std::string& Close,
                 std::size_t Start, std::size_t& OpenAt, std::size_t& From, std::size_t& To) {
  OpenAt = Upper.find(Open, Start);
  if (OpenAt == npos) return false;
  From = OpenAt + Open.size();
  To = Upper.find(Close, From);
  return To != npos;
}

std::string OpenTagOf(const std::string& Name) { return "<" + Name + ">"; }
std::string CloseTagOf(const std::string& Name) { return "</" + Name + ">"; }

// The first element's content found through Upper, angles unescaped; empty when missing.
std::string ValueFoundInUpper(const std::string& XML, const std::string& Upper, const std::string& NodeName) {
  std::size_t at = 0, from = 0, to = 0;
  if (!FindElement(Upper, XmlUpperUnicode(OpenTagOf(NodeName)), XmlUpperUnicode(CloseTagOf(NodeName)), 0, at,
                   from, to)) {
    return std::string();
  }
  return XMLUnescapeAngles(XML.substr(from, to - from));
}

}  // namespace

std::string XmlUpperUnicode(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + len > Text.size()) len = 1;
    const std::string piece = Text.substr(i, len);
    const std::u32string chars = Utf8ToChars(piece);
    std::string upper = piece;
    if (chars.size() == 1) {
      const std::string candidate = CharsToUtf8(std::u32string(1, UpperCaseChar(chars[0])));
      if (candidate.size() == len) upper = candidate;
    }
    out += upper;
    i += len;
  }
  return out;
}

std::string XmlUpperLocale(const std::string& Text) { return XmlUpperUnicode(Text); }

std::string XmlUpperAscii(const std::string& Text) {
  std::string out = Text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string GetValueFromXML(const std::string& XML, const std::string& NodeName) {
  return Guarded<std::string>("GetValueFromXML", XML, NodeName, "", "String", "",
                              [&] { return ValueFoundInUpper(XML, XmlUpperUnicode(XML), NodeName); });
}

std::string GetValueFromUpperXML(const std::string& XML, const std::string& Upper,
                                 const std::string& NodeName) {
  return Guarded<std::string>("GetValueFromXML", XML, NodeName, "", "String", "",
                              [&] { return ValueFoundInUpper(XML, Upper, NodeName); });
}

std::int32_t GetValueFromXML(const std::string& XML, const std::string& NodeName,
                             std::int32_t Default) {
  return Guarded<std::int32_t>("GetValueFromXML", XML, NodeName, "", "Integer", Default, [&] {
    std::size_t at = 0, from = 0, to = 0;
    std::int32_t value = Default;
    if (!FindElement(XmlUpperLocale(XML), XmlUpperLocale(OpenTagOf(NodeName)),
                     XmlUpperLocale(CloseTagOf(NodeName)), 0, at, from, to) ||
        !XmlValToInt(XML.substr(from, to - from), value)) {
      return Default;
    }
    return value;
  });
}

std::string GetValueFromXML(const std::string& XML, const std::string& NodeName,
                            std::int32_t* Position) {
  return Guarded<std::string>("GetValueFromXML", XML, NodeName, "", "String", "", [&] {
    const std::int32_t pos = Position == nullptr ? -1 : *Position;
    const std::size_t start = pos <= 0 ? 0 : static_cast<std::size_t>(pos - 1);
    const std::string close = CloseTagOf(NodeName);
    std::size_t at = 0, from = 0, to = 0;
    if (!FindElement(XML, OpenTagOf(NodeName), close, start, at, from, to)) return std::string();
    if (pos != -1 && Position != nullptr) *Position = static_cast<std::int32_t>(to + close.size());
    return XML.substr(from, to - from);
  });
}

std::int32_t GetValueFromXML(const std::string& XML, const std::string& NodeName,
                             std::int32_t Default, std::int32_t* Position) {
  return Guarded<std::int32_t>("GetValueFromXML", XML, NodeName, "", "Integer", Default, [&] {
    const std::int32_t pos = Position == nullptr ? -1 : *Position;
    const std::size_t start = pos <= 0 ? 0 : static_cast<std::size_t>(pos - 1);
    const std::string close = CloseTagOf(NodeName);
    std::size_t at = 0, from = 0, to = 0;
    if (!FindElement(XML, OpenTagOf(NodeName), close, start, at, from, to)) return Default;
    if (pos != -1 && Position != nullptr) *Position = static_cast<std::int32_t>(to + close.size());
    std::int32_t value = Default;
    return XmlValToInt(XML.substr(from, to - from), value) ? value : Default;
  });
}

std::string GetValueFromXMLWithParam(const std::string& XML, const std::string& NodeName,
                                     const std::string& ParamName,
                                     const std::string& ParamValue) {
  const std::string extra =
      ", paramName:" + Quoted(ParamName) + ", paramValue:" + Quoted(ParamValue);
  return Guarded<std::string>("GetValueFromXMLWithParam", XML, NodeName, extra, "String", "", [&] {
    const std::string open = "<" + NodeName + " " + ParamName + "=\"" + ParamValue + "\">";
    std::size_t at = 0, from = 0, to = 0;
    if (!FindElement(XmlUpperLocale(XML), XmlUpperLocale(open),
                     XmlUpperLocale(CloseTagOf(NodeName)), 0, at, from, to)) {
      return std::string();
    }
    return XMLUnescapeAngles(XML.substr(from, to - from));
  });
}

std::string findNodeFromXMLByAttribute(const std::string& XML, const std::string& NodeName,
                                       const std::string& AttrName,
                                       const std::string& AttrValue) {
  const std::string extra = ", attrName:" + Quoted(AttrName) + ", attrValue:" + Quoted(AttrValue);
  return Guarded<std::string>("findNodeFromXMLByAttribute", XML, NodeName, extra, "String", "",
                              [&] {
    std::string work = XmlUpperAscii(XML);
    const std::string open = XmlUpperAscii("<" + NodeName + " ");
    const std::string close = XmlUpperAscii(CloseTagOf(NodeName));
    const std::string attr = XmlUpperAscii(AttrName + "=\"" + AttrValue + "\"");
    for (;;) {
      const std::size_t p = work.find(open);
      if (p == npos) return std::string();
      const std::size_t c = work.find(close, p);
      if (c == npos) return std::string();
      const std::string element = work.substr(p, c + close.size() - p);
      work.erase(p, element.size());
      const std::size_t a = element.find(attr);
      if (a != npos && a < c - p) return XMLUnescapeAngles(element);
    }
  });
}

bool XMLNodeAssigned(const std::string& XML, const std::string& NodeName) {
  return Guarded<bool>("XMLNodeAssigned", XML, NodeName, "", "Boolean", false, [&] {
    const std::string upper = XmlUpperLocale(XML);
    return upper.find(XmlUpperLocale(OpenTagOf(NodeName))) != npos &&
           upper.find(XmlUpperLocale(CloseTagOf(NodeName))) != npos;
  });
}

bool TryGetTagValue(const std::string& XML, const std::string& Tag, std::string& Value) {
  const std::string open = OpenTagOf(Tag);
  const std::size_t p = XML.find(open);
  const std::size_t e = XML.find(CloseTagOf(Tag));
  if (p == npos || e == npos) return false;
  const std::size_t from = p + open.size();
  Value = e > from ? XML.substr(from, e - from) : std::string();
  return true;
}

std::string GetTagValue(const std::string& XML, const std::string& Tag) {
  std::string value;
  if (XML.empty() || Tag.empty() || !TryGetTagValue(XML, Tag, value)) return {};
  return value;
}

bool TryGetTagIntValue(const std::string& XML, const std::string& Tag, std::int32_t& Value) {
  std::string text;
  return TryGetTagValue(XML, Tag, text) && XmlValToInt(text, Value);
}

std::string GetTagValueEx(const std::string& XML, const std::string& OpenTag,
                          const std::string& CloseName) {
  const std::size_t p = XML.find("<" + OpenTag);
  if (p == npos) return {};
  const std::size_t g = XML.find('>', p);
  if (g == npos) return {};
  const std::size_t e = XML.find(CloseTagOf(CloseName), g + 1);
  if (e == npos) return {};
  return XML.substr(g + 1, e - g - 1);
}

bool GetFirstTagName(const std::string& XML, std::string& Name) {
  const std::size_t p = XML.find('<');
  if (p == npos) return false;
  const std::size_t g = XML.find('>', p);
  if (g == npos) return false;
  Name = XML.substr(p + 1, g - p - 1);
  return !Name.empty();
}

std::string GetValueFromXMLwithDelete(std::string& XML, const std::string& NodeName) {
  const std::string original = XML;
  return Guarded<std::string>("GetValueFromXMLwithDelete", original, NodeName, "", "String", "",
                              [&] {
    const std::string close = XmlUpperLocale(CloseTagOf(NodeName));
    std::size_t at = 0, from = 0, to = 0;
    if (!FindElement(XmlUpperLocale(XML), XmlUpperLocale(OpenTagOf(NodeName)), close, 0, at,
                     from, to)) {
      return std::string();
    }
    std::string value = XML.substr(from, to - from);
    XML.erase(at, to + close.size() - at);
    return value;
  });
}

std::int32_t GetValueFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                       std::int32_t Default) {
  std::int32_t value = Default;
  return XmlValToInt(GetValueFromXMLwithDelete(XML, NodeName), value) ? value : Default;
}

std::int32_t GetValueFromXMLwithDeleteAnythere(std::string& XML, const std::string& NodeName,
                                               std::int32_t Default) {
  const std::string original = XML;
  return Guarded<std::int32_t>("GetValueFromXMLwithDeleteAnythere", original, NodeName, "",
                               "Integer", Default, [&] {
    const std::string close = XmlUpperAscii(CloseTagOf(NodeName));
    std::size_t at = 0, from = 0, to = 0;
    if (!FindElement(XmlUpperAscii(XML), XmlUpperAscii(OpenTagOf(NodeName)), close, 0, at, from,
                     to)) {
      return Default;
    }
    std::int32_t value = Default;
    const bool ok = XmlValToInt(XML.substr(from, to - from), value);
    XML.erase(at, to + close.size() - at);
    return ok ? value : Default;
  });
}

bool TryGetTagValueCI(std::string& XML, const std::string& Tag, std::string& Value, bool Delete) {
  const std::string upper = XmlUpperAscii(XML);
  const std::string close = XmlUpperAscii(CloseTagOf(Tag));
  std::size_t at = 0, from = 0, to = 0;
  if (FindElement(upper, XmlUpperAscii(OpenTagOf(Tag)), close, 0, at, from, to)) {
    Value = XML.substr(from, to - from);
    if (Delete) XML.erase(at, to + close.size() - at);
    return true;
  }
  return upper.find(XmlUpperAscii("<" + Tag + "/>")) != npos;
}

bool TryGetTagIntValueCI(std::string& XML, const std::string& Tag, std::int32_t& Value,
                         bool Delete) {
  std::string text;
  return TryGetTagValueCI(XML, Tag, text, Delete) && XmlValToInt(text, Value);
}

bool GetValueAndAttrFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                      std::string& Attrs, std::string& Value, bool WithAttrs) {
  Attrs.clear();
  Value.clear();
  const std::string original = XML;
  return Guarded<bool>("GetValueAndAttrFromXMLwithDelete", original, NodeName, "", "Boolean",
                       false, [&] {
    const std::string upper = XmlUpperAscii(XML);
    const std::string name = XmlUpperAscii(NodeName);
    const std::string close = XmlUpperAscii(CloseTagOf(NodeName));
    if (!WithAttrs) {
      std::size_t at = 0, from = 0, to = 0;
      if (!FindElement(upper, "<" + name + ">", close, 0, at, from, to)) return false;
      Value = XmlValTrimmed(XML.substr(from, to - from));
      XML.erase(at, to + close.size() - at);
      return true;
    }
    std::size_t search = 0;
    for (;;) {
      const std::size_t at = upper.find("<" + name, search);
      if (at == npos) return false;
      const std::size_t after = at + 1 + name.size();
      search = after;
      if (after >= upper.size()) return false;
      const char c = upper[after];
      if (c != ' ' && c != '/' && c != '>') continue;
      const std::size_t gt = upper.find('>', after);
      if (gt == npos) return false;
      Attrs = XmlValTrimmed(XML.substr(after, gt - after));
      std::size_t end = gt + 1;
      if (upper[gt - 1] != '/') {
        const std::size_t e = upper.find(close, gt + 1);
        if (e == npos) {
          Attrs.clear();
          return false;
        }
        Value = XmlValTrimmed(XML.substr(gt + 1, e - gt - 1));
        end = e + close.size();
      }
      XML.erase(at, end - at);
      return true;
    }
  });
}

bool GetValueAndAttrFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                      std::string& Value) {
  std::string attrs;
  return GetValueAndAttrFromXMLwithDelete(XML, NodeName, attrs, Value, false);
}

bool GetIntArrayFromXMLString(const std::string& XML, const std::string& NodeName,
                              std::vector<std::int32_t>& Values) {
  Values.clear();
  return Guarded<bool>("GetIntArrayFromXMLString", XML, NodeName, "", "Boolean", false, [&] {
    std::string work = XML;
    const std::string close = XmlUpperUnicode(CloseTagOf(NodeName));
    while (!work.empty()) {
      std::int32_t value = -1;
      if (!XmlValToInt(GetValueFromXML(work, NodeName), value)) value = -1;
      Values.push_back(value);
      const std::size_t c = XmlUpperUnicode(work).find(close);
      if (c == npos) break;
      work.erase(0, c + close.size());
    }
    return true;
  });
}

std::int32_t GetIntValuesFromAngleBracketedList(const std::string& Text,
                                                std::vector<std::int32_t>& Values) {
  Values.clear();
  std::size_t p = 0;
  while ((p = Text.find('<', p)) != npos) {
    const std::size_t g = Text.find('>', p + 1);
    if (g == npos) break;
    std::int32_t value = 0;
    if (XmlValToInt(Text.substr(p + 1, g - p - 1), value)) Values.push_back(value);
    p = g + 1;
  }
  return static_cast<std::int32_t>(Values.size());
}

bool GetNextXMLAttr(std::string& Attrs, std::string& Name, std::string& Value) {
  const std::size_t eq = Attrs.find('=');
  if (eq == npos) return false;
  const std::size_t q1 = Attrs.find('"', eq + 1);
  if (q1 == npos) return false;
  const std::size_t q2 = Attrs.find('"', q1 + 1);
  if (q2 == npos) return false;
  Name = XmlValTrimmed(Attrs.substr(0, eq));
  Value = XmlValTrimmed(Attrs.substr(q1 + 1, q2 - q1 - 1));
  Attrs.erase(0, q2 + 1);
  return true;
}

bool SetParamInXMLString(std::string& XML, const std::string& Name, const std::string& Value,
                         bool AddIfMissing) {
  try {
    const std::string element = "<" + Name + ">" + Value + "</" + Name + ">";
    if (Name.empty()) return false;
    if (XML.empty()) {
      if (AddIfMissing) XML = element;
      return false;
    }
    const std::string open = OpenTagOf(Name);
    const std::size_t p = XML.find(open);
    const std::size_t e = XML.find("/" + Name + ">");
    if (p != npos && e != npos && e >= p + open.size()) {
      // The content ends at the '<' in front of "/Name>".
      const std::size_t from = p + open.size();
      XML.replace(from, e - 1 - from, Value);
      return true;
    }
    const std::string empty = "<" + Name + "/>";
    const std::size_t q = XML.find(empty);
    if (q != npos) {
      XML.replace(q, empty.size(), element);
      return true;
    }
    if (AddIfMissing) XML.insert(0, element);
    return false;
  } catch (const std::exception& e) {
    KrnLogError("SetParamInXMLString", e.what());
    return false;
  }
}

bool SetParamInXMLStringEx(std::string& XML, const std::string& OpenTag,
                           const std::string& CloseName, const std::string& Value,
                           bool AddIfMissing) {
  try {
    const std::size_t p = XML.find("<" + OpenTag);
    const std::size_t g = p == npos ? npos : XML.find('>', p);
    const std::size_t e = g == npos ? npos : XML.find(CloseTagOf(CloseName), g + 1);
    if (e != npos) {
      XML.replace(g + 1, e - g - 1, Value);
      return true;
    }
    if (AddIfMissing && (!XML.empty() || !Value.empty())) {
      XML.insert(0, "<" + OpenTag + ">" + Value + CloseTagOf(CloseName));
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError("SetParamInXMLStringEx", e.what());
    return false;
  }
}

}  // namespace qardoa::krn
