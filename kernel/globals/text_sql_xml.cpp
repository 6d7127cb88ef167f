#include "kernel/globals/text_sql_xml.h"

#include <algorithm>
#include <array>
#include <exception>

#include "framework/text/text_case.h"
#include "framework/text/utf8_chars.h"
#include "framework/xml/xml_text.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kXmlLogLimit = 512;
constexpr std::array<std::string_view, 6> kSecretElements = {"pswrd", "PASSWORD", "password",
                                                             "pass", "PSWRD", "ENCODEKEY_RESERV"};

void ReplaceEvery(std::string& Text, std::string_view From, std::string_view To) {
  std::size_t p = 0;
  while ((p = Text.find(From, p)) != std::string::npos) {
    Text.replace(p, From.size(), To);
    p += To.size();
  }
}

void BlankControls(std::string& Text) {
  for (char& c : Text) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
}

std::string EscapeAnglesOnly(const std::string& Text) {
  std::string out = Text;
  ReplaceEvery(out, "<", "&#060;");
  ReplaceEvery(out, ">", "&#062;");
  return out;
}

}  // namespace

std::string QuoteSQLStr(const std::string& Text) {
  std::string out;
  out.reserve(Text.size() + 8);
  std::size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != '\'') {
      out += Text[i++];
      continue;
    }
    std::size_t run = 0;
    while (i < Text.size() && Text[i] == '\'') {
      ++run;
      ++i;
    }
    out.append(run % 2 == 1 ? run + 1 : run, '\'');
  }
  return out;
}

std::string EscapeApostrophes(const std::string& Text) {
  if (Text.find('\'') == std::string::npos) return Text;
  return DoubleApostrophes(Text);
}

std::string DoubleApostrophes(const std::string& Text) {
  std::string out = Text;
  ReplaceEvery(out, "'", "''");
  return out;
}

std::string checkString(const std::string& Text) {
  std::string out = Text;
  std::replace(out.begin(), out.end(), '\'', '"');
  return out;
}

std::string XMLEscapeAngles(const std::string& Text) {
  std::string out = EscapeAnglesOnly(Text);
  BlankControls(out);
  return out;
}

std::string XMLEscapeAnglesKeepLines(const std::string& Text) {
  std::string out = EscapeAnglesOnly(Text);
  ReplaceEvery(out, "\r\n", "^-!-^");
  BlankControls(out);
  return out;
}

std::string XMLUnescapeAngles(const std::string& Text) {
  std::string out = Text;
  ReplaceEvery(out, "&#060;", "<");
  ReplaceEvery(out, "&#062;", ">");
  return out;
}

std::string getPreparedString(const std::string& Text) {
  if (Text.empty()) return Text;
  std::string out = std::string(TrimBlanks(checkString(Text)));
  ReplaceEvery(out, "&", "&amp;");
  ReplaceEvery(out, "<", "&lt;");
  ReplaceEvery(out, ">", "&gt;");
  return out;
}

std::string PadStrToLen(const std::string& Text, std::int32_t Length, char FillChar,
                        bool OnRight) {
  const auto have = static_cast<std::int32_t>(Utf8ToChars(Text).size());
  if (have >= Length) return Text;
  const std::string fill(static_cast<std::size_t>(Length - have), FillChar);
  return OnRight ? Text + fill : fill + Text;
}

std::string TruncAtWord(const std::string& Text, std::int32_t MaxLen) {
  if (MaxLen <= 0) return Text;
  std::u32string chars = Utf8ToChars(Text);
  const auto max = static_cast<std::size_t>(MaxLen);
  while (chars.size() > max) {
    const std::size_t blank = chars.rfind(U' ');
    if (blank == std::u32string::npos) {
      chars.resize(max);
      break;
    }
    chars.erase(blank, 1);
  }
  return CharsToUtf8(chars);
}

std::string Phone_DelNotDigit(const std::string& Text) {
  std::string out;
  for (const char c : Text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string MakeAddressText(const std::string& Area, const std::string& Street,
                            const std::string& House, const std::string& Building,
                            const std::string& Korpus, const std::string& Structure,
                            const std::string& Flat) {
  std::string out;
  if (!Area.empty()) out = parHowToShowAOInAddress.Get() + " " + Area;
  const auto add = [&out](const std::string& Value, const TKrnTextParam& Label) {
    if (!Value.empty()) out += " " + Label.Get() + " " + Value;
  };
  add(Street, parHowToShowStreetInAddress);
  add(House, parHowToShowHouseInAddress);
  add(Building, parHowToShowBuildingInAddress);
  add(Korpus, parHowToShowKorpusInAddress);
  add(Structure, parHowToShowBSInAddress);
  add(Flat, parHowToShowFlatInAddress);
  return out;
}

std::string MakeGprsParamsXml(const std::string& Name, const std::string& Apn,
                              const std::string& Login, const std::string& Password,
                              const std::string& Ip, const std::string& Port,
                              std::int32_t Operator) {
  return "<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><PARAMS><NAME>" +
         Name + "</NAME><OPSOS>" + std::to_string(Operator) + "</OPSOS><APN>" + Apn +
         "</APN><LOGIN>" + Login + "</LOGIN><PASSWORD>" + Password + "</PASSWORD><IP>" + Ip +
         "</IP><PORT>" + Port + "</PORT></PARAMS>";
}

std::string makeLightTemplate(const std::string& XmlText) {
  try {
    pugi::xml_document doc;
    XmlLoadText(doc, XmlText);
    pugi::xml_node decl = doc.first_child();
    if (decl.type() != pugi::node_declaration) {
      decl = doc.prepend_child(pugi::node_declaration);
      decl.append_attribute("version") = "1.0";
    }
    pugi::xml_attribute enc = decl.attribute("encoding");
    if (!enc) enc = decl.append_attribute("encoding");
    enc = "Windows-1251";
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      const std::string value = n.child("VALUE").text().get();
      n.remove_attributes();
      n.remove_children();
      if (!value.empty()) n.text().set(value.c_str());
    }
    std::string out = XmlSaveText(doc);
    constexpr std::string_view kAttr = "encoding=\"Windows-1251\"";
    constexpr std::string_view kDecl = "xml version = \"1.0\"";
    if (UpperCaseText(out).find(UpperCaseText(kAttr)) == std::string::npos) {
      const std::size_t p = out.find(kDecl);
      if (p != std::string::npos) out.insert(p + kDecl.size(), " " + std::string(kAttr) + " ");
    }
    return out;
  } catch (const std::exception&) {
    KrnLogError("makeLightTemplate", "makeLightTemplate \"" + XmlTextForLog(XmlText) + "\"");
    return {};
  }
}

std::string XmlTextForLog(std::string_view XmlText) {
  std::string out(XmlText);
  for (const std::string_view name : kSecretElements) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    std::size_t p = 0;
    while ((p = out.find(open, p)) != std::string::npos) {
      const std::size_t from = p + open.size();
      const std::size_t to = out.find(close, from);
      const std::size_t end = to == std::string::npos ? out.size() : to;
      out.replace(from, end - from, "***");
      p = from + 3;
    }
  }
  if (out.size() > kXmlLogLimit) {
    // Cut on a character boundary.
    std::size_t cut = kXmlLogLimit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

}  // namespace qardoa::krn
