// Small XML texts exchanged with workstations, web clients and outside systems read and
// written by plain text search for the open and close tags, without a parser: readers of
// an element's text or integer, readers that also remove the element, walkers of
// repeated elements, an attribute splitter and writers of an element's text.
//
// Case-insensitive searches compare upper-cased copies of the text and the tag and use
// the positions found on the text itself; the copy keeps the text's length (a character
// whose upper case would need another number of bytes is left as it is). No routine
// raises: a failure gives the routine's default and is logged with its arguments, XML
// texts masked and cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// The three upper-casings of the searches: full Unicode, the locale's (the kernel runs
// in its Russian setting, where it is the same as full Unicode), ASCII letters only.
std::string XmlUpperUnicode(const std::string& Text);
std::string XmlUpperLocale(const std::string& Text);
std::string XmlUpperAscii(const std::string& Text);

// Content of the first element, angles unescaped; empty on failure.
std::string GetValueFromXML(const std::string& XML, const std::string& NodeName);
// The same for a caller that reads many elements of one text: Upper is XmlUpperUnicode(XML),
// made once by it.
std::string GetValueFromUpperXML(const std::string& XML, const std::string& Upper,
                                 const std::string& NodeName);
// The trimmed content as an integer; Default when missing, empty or no integer.
std::int32_t GetValueFromXML(const std::string& XML, const std::string& NodeName,
                             std::int32_t Default);
// Case-sensitive from the 1-based *Position (-1: from the start, Position not reported);
// after a found element *Position is the index of its close tag's final '>'.
std::string GetValueFromXML(const std::string& XML, const std::string& NodeName,
                            std::int32_t* Position);
std::int32_t GetValueFromXML(const std::string& XML, const std::string& NodeName,
                             std::int32_t Default, std::int32_t* Position);
// The element whose open tag is exactly <NodeName ParamName="ParamValue">.
std::string GetValueFromXMLWithParam(const std::string& XML, const std::string& NodeName,
                                     const std::string& ParamName,
                                     const std::string& ParamValue);
// The whole first element of NodeName carrying AttrName="AttrValue", its ASCII letters
// upper-cased.
std::string findNodeFromXMLByAttribute(const std::string& XML, const std::string& NodeName,
                                       const std::string& AttrName,
                                       const std::string& AttrValue);
bool XMLNodeAssigned(const std::string& XML, const std::string& NodeName);
std::string GetTagValue(const std::string& XML, const std::string& Tag);
bool TryGetTagValue(const std::string& XML, const std::string& Tag, std::string& Value);
bool TryGetTagIntValue(const std::string& XML, const std::string& Tag, std::int32_t& Value);
std::string GetTagValueEx(const std::string& XML, const std::string& OpenTag,
                          const std::string& CloseName);
bool GetFirstTagName(const std::string& XML, std::string& Name);

// Readers that remove the element they read.
std::string GetValueFromXMLwithDelete(std::string& XML, const std::string& NodeName);
std::int32_t GetValueFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                       std::int32_t Default);
std::int32_t GetValueFromXMLwithDeleteAnythere(std::string& XML, const std::string& NodeName,
                                               std::int32_t Default);
// True also when only the empty tag occurs (Value unchanged then).
bool TryGetTagValueCI(std::string& XML, const std::string& Tag, std::string& Value, bool Delete);
bool TryGetTagIntValueCI(std::string& XML, const std::string& Tag, std::int32_t& Value,
                         bool Delete);
bool GetValueAndAttrFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                      std::string& Attrs, std::string& Value, bool WithAttrs);
bool GetValueAndAttrFromXMLwithDelete(std::string& XML, const std::string& NodeName,
                                      std::string& Value);

// Walkers.
bool GetIntArrayFromXMLString(const std::string& XML, const std::string& NodeName,
                              std::vector<std::int32_t>& Values);
std::int32_t GetIntValuesFromAngleBracketedList(const std::string& Text,
                                                std::vector<std::int32_t>& Values);
bool GetNextXMLAttr(std::string& Attrs, std::string& Name, std::string& Value);

// Writers; Value goes in unescaped.
bool SetParamInXMLString(std::string& XML, const std::string& Name, const std::string& Value,
                         bool AddIfMissing);
bool SetParamInXMLStringEx(std::string& XML, const std::string& OpenTag,
                           const std::string& CloseName, const std::string& Value,
                           bool AddIfMissing);

}  // namespace qardoa::krn
