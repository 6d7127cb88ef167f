#include "dbupdate/qrddbupdate/group_extraction.h"

#include <sstream>

#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/xml_routines.h"

namespace qardoa::dbup {

namespace {

constexpr const char* kGroupsDeclaration = "<?xml version = \"1.0\" encoding=\"Windows-1251\" standalone = \"yes\"?>";

}  // namespace

std::string ExtractGroupsXMLfromFile(std::string_view Xml) noexcept {
  try {
    XmlDocPtr Doc = NewXMLDocument();
    XmlLoadText(*Doc, RemoveWin1251EncodingDecl(Xml));
    const pugi::xml_node Groups = Doc->document_element().child("GROUPS");
    if (!Groups) return {};
    std::ostringstream Out;
    Groups.print(Out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return kGroupsDeclaration + Out.str();
  } catch (...) {
    LogException("TCommonData.ExtractGroupsXMLfromFile: " + ErrorMessage(std::current_exception()));
    return {};
  }
}

}  // namespace qardoa::dbup
