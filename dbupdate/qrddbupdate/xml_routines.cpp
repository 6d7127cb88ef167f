#include "dbupdate/qrddbupdate/xml_routines.h"

#include <sstream>

#include "dbupdate/qrddbupdate/notification.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

constexpr std::string_view kEncodingDecl = "encoding=\"Windows-1251\"";
constexpr const char* kActionsDeclaration =
    "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?>";

char XmlLowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool XmlSameAsciiAt(std::string_view Text, std::size_t Pos, std::string_view Needle) {
  if (Text.size() - Pos < Needle.size()) return false;
  for (std::size_t I = 0; I < Needle.size(); ++I)
    if (XmlLowerAscii(Text[Pos + I]) != XmlLowerAscii(Needle[I])) return false;
  return true;
}

std::string XmlNodeText(const pugi::xml_node& Node) {
  std::ostringstream Out;
  Node.print(Out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return Out.str();
}

}  // namespace

std::string RemoveWin1251EncodingDecl(std::string_view Xml) {
  std::string Result;
  Result.reserve(Xml.size());
  for (std::size_t I = 0; I < Xml.size();) {
    if (XmlSameAsciiAt(Xml, I, kEncodingDecl)) {
      Result += ' ';
      I += kEncodingDecl.size();
    } else {
      Result += Xml[I++];
    }
  }
  return Result;
}

XmlDocPtr NewXMLDocument() { return XmlNewDoc("1.0"); }

std::string ExtractActionsXMLfromFileByProgramID(std::string_view Templates,
                                                 std::int32_t Number) noexcept {
  try {
    if (Number < 1) throw Exception("ExtractActionsXMLfromFileByProgramID-> NCN программы<=0!");
    XmlDocPtr Doc = NewXMLDocument();
    XmlLoadText(*Doc, RemoveWin1251EncodingDecl(Templates));
    // The root stands behind the declaration.
    pugi::xml_node Node = Doc->first_child();
    if (Node) Node = Node.next_sibling();
    if (Node) {
      if (std::string_view(Node.attribute("VERSION").value()) != "1.0")
        throw Exception("ExtractActionsXMLfromFileByProgramID -> Неподдерживаемый формат файла!");
      Node = Node.first_child();
    }
    if (Node) Node = Node.first_child();
    const std::string Ncn = std::to_string(Number);
    while (Node && Node.attribute("NCN").value() != Ncn) Node = Node.next_sibling();
    if (!Node || !Node.first_child()) return {};
    return kActionsDeclaration + XmlNodeText(Node.first_child());
  } catch (...) {
    LogException("ExtractActionsXMLfromFileByProgramNCN: " + ErrorMessage(std::current_exception()));
    return {};
  }
}

bool insertParamToXMLString(std::string& Xml, std::string_view Name, std::string_view Value,
                            bool AfterDecl) noexcept {
  try {
    const std::size_t Decl = Xml.find("?>");
    if (!AfterDecl && Decl == std::string::npos) {
      LogError("insertParamToXMLString - XML-ка без заголовка: ");
      return false;
    }
    // From the declaration's "?" with the flag, from behind it without.
    const std::size_t Close = Decl == std::string::npos
                                  ? std::string::npos
                                  : Xml.find('>', AfterDecl ? Decl : Decl + 2);
    if (Close == std::string::npos) {
      LogError(Format("insertParamToXMLString - неправильная XML-ка: %s", Name));
      return false;
    }
    Xml.insert(Close + 1, Format("<%s>%s</%s>", Name, Value, Name));
    return true;
  } catch (...) {
    LogException("InsertParamToXMLString: " + ErrorMessage(std::current_exception()));
    return false;
  }
}

std::string combine2ActionTemplates(std::string_view, std::string_view Second) noexcept {
  try {
    return std::string(Second);
  } catch (...) {
    LogException("combine2ActionTemplates" + ErrorMessage(std::current_exception()));
    return {};
  }
}

}  // namespace qardoa::dbup
