// Text routines of the action templates and device property texts: the encoding
// declaration, a new document, one program's actions out of the templates file, and the
// insertion of one element into an XML text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/xml/xml_text.h"

namespace qardoa::dbup {

// Every encoding="Windows-1251" (letter case ignored) replaced by one blank: the text is
// already decoded when a document reads it.
std::string RemoveWin1251EncodingDecl(std::string_view Xml);

// An empty document with the declaration version "1.0", encoding "UTF-8", standalone "yes".
XmlDocPtr NewXMLDocument();

// The actions of program Number out of a templates file (root VERSION "1.0", its first
// child holding one element per program with the attribute NCN), behind a Windows-1251
// declaration; empty, with an exception line, when the text or number is wrong, and
// empty when the program has none.
std::string ExtractActionsXMLfromFileByProgramID(std::string_view Templates, std::int32_t Number) noexcept;

// Inserts <Name>Value</Name> behind the root's start tag (AfterDecl false) or behind the
// declaration (AfterDecl true). False, with an error line, when the text has no place for it.
bool insertParamToXMLString(std::string& Xml, std::string_view Name, std::string_view Value,
                            bool AfterDecl) noexcept;

// The second template; the first one is not used.
std::string combine2ActionTemplates(std::string_view First, std::string_view Second) noexcept;

}  // namespace qardoa::dbup
