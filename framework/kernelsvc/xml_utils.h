// XML text routines of the kernel services: element texts, documents made, loaded
// and written through the framework's XML model, and the escaping of the five XML
// special characters. They live in their own namespace because their XmlElement
// takes the value first, unlike the framework's (framework/xml/xml_text.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/xml/xml_text.h"

namespace qardoa::kxml {

// "<Name attrs>Value</Name>"; value and attributes are inserted as they are.
std::string XmlElement(std::string_view Value, std::string_view Name,
                       const std::vector<std::string>& Attributes = {});

std::string XmlIntElement(int32_t Value, std::string_view Name);

// A document with the version, encoding "UTF-8" and standalone "yes".
XmlDocPtr NewXmlDocument(std::string_view Version);

// False when no document was given.
bool FreeXmlDocument(XmlDocPtr& Document);

// A new document holding Text (put behind a declaration with Version when it has
// none); an empty Text leaves it empty. A syntax error raises EXmlSyntaxException.
XmlDocPtr LoadXmlDocument(std::string_view Text, std::string_view Version);

// The text of a document filled by Build. OneLine drops every LF and CR,
// NoDeclaration cuts up to and including the first "?>", NoRoot cuts the root's
// start and end tag.
std::string XmlDocumentText(const std::function<void(pugi::xml_document&)>& Build, bool OneLine,
                            bool NoDeclaration, bool NoRoot, std::string_view Version);

// "&", "<", ">", '"' and "'" to their entities, the ampersand first.
std::string XmlEscape(std::string_view S);

// The reverse, the ampersand last.
std::string XmlUnescape(std::string_view S);

}  // namespace qardoa::kxml
