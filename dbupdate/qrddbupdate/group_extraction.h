// The operator groups of the action templates as a document of their own.
#pragma once

#include <string>
#include <string_view>

namespace qardoa::dbup {

// The GROUPS element found directly below the root of the templates, behind a Windows-1251
// declaration; empty when it stands elsewhere or is missing, and empty with an exception
// line when the text is no well-formed XML.
std::string ExtractGroupsXMLfromFile(std::string_view Xml) noexcept;

}  // namespace qardoa::dbup
