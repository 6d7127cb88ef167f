// XML in text form for the framework programs: single elements built as text,
// documents written to text (optionally stripped for embedding) and read back
// for a handler, and attribute reads with defaults.
//
// A document belongs to the routine that made it; builders and handlers must not
// keep it. Texts are read with the declaration kept, whitespace-only text dropped,
// no validation, and no entity other than the five predefined ones and character
// references ever expanded (a DOCTYPE is skipped, external entities never fetched).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "framework/base/exceptions.h"

namespace qardoa {

using XmlDocPtr = std::unique_ptr<pugi::xml_document>;

// A text that is not well-formed XML.
class EXmlSyntaxException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EXmlSyntaxException)
  EXmlSyntaxException(const std::string& description, std::ptrdiff_t offset);
  std::ptrdiff_t Offset() const { return fOffset; }

 private:
  std::ptrdiff_t fOffset;
};

// "<name />"
std::string XmlEmptyElement(std::string_view name);

// "<name attr1 attr2>value</name>"; nothing is escaped: each attribute text carries
// its own name, equals sign and quotes, and callers pass valid XML.
std::string XmlElement(std::string_view name, std::string_view value,
                       const std::vector<std::string>& attributes = {});

// A new empty document whose declaration carries the version, encoding "UTF-8"
// and standalone "yes".
XmlDocPtr XmlNewDoc(std::string_view version);

// False when no document is given; otherwise frees it and answers true.
bool XmlFreeDoc(XmlDocPtr& document);

// Builds a document with `builder` and returns its text, declaration first.
// Strip options: line breaks (every LF, then every CR), the declaration (all up to
// and including the first "?>"), and the root's start and end tag.
std::string XmlDocToStr(const std::function<void(pugi::xml_document&)>& builder,
                        bool stripLineBreaks, bool stripDeclaration, bool stripRoot,
                        std::string_view version);

// `text` behind a declaration with `version` and standalone "yes" when it has none of
// its own.
std::string XmlWithDeclaration(std::string_view text, std::string_view version);
// Reads `text` into a document (behind a declaration with `version` when the text
// has none) and returns the handler's answer. Syntax errors raise
// EXmlSyntaxException; the document is freed in every case.
bool XmlStrToDoc(std::string_view text, const std::function<bool(pugi::xml_document&)>& handler,
                 std::string_view version);

// Reads an attribute as text. A missing attribute of a given node reads as the
// empty text (true); an empty node handle gives false.
bool XmlTryGetAttr(const pugi::xml_node& node, std::string_view name, std::string& value);

// The attribute as a 32-bit integer: decimal with an optional sign, or hexadecimal
// after "$" or "0x".
bool XmlTryGetIntAttr(const pugi::xml_node& node, std::string_view name, int32_t& value);

int32_t XmlGetIntAttr(const pugi::xml_node& node, std::string_view name, int32_t def);

// Shared by the framework's XML readers: parses `text` into `document` with the
// reading settings above, raising EXmlSyntaxException on a syntax error.
void XmlLoadText(pugi::xml_document& document, std::string_view text);

// The document written as text: its declaration node first, no indentation.
std::string XmlSaveText(const pugi::xml_document& document);

}  // namespace qardoa
