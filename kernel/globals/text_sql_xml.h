// The quoting and escaping the kernel applies when it builds SQL and XML by text, the
// fitting of texts into fixed-width places, the configured address text, the parameter
// XML of a GPRS channel and the light form of parameter XML. Reentrant free functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// Every run of apostrophes of odd length gets one more: O'Neil -> O''Neil, O''Neil stays.
std::string QuoteSQLStr(const std::string& Text);
// Every apostrophe doubled when there is one.
std::string EscapeApostrophes(const std::string& Text);
std::string DoubleApostrophes(const std::string& Text);
// Every apostrophe becomes a double quote.
std::string checkString(const std::string& Text);

// '<' -> "&#060;", '>' -> "&#062;", then every control character becomes a blank.
std::string XMLEscapeAngles(const std::string& Text);
// As XMLEscapeAngles, with every CR LF kept as the marker "^-!-^".
std::string XMLEscapeAnglesKeepLines(const std::string& Text);
std::string XMLUnescapeAngles(const std::string& Text);
// Apostrophes to double quotes, trimmed, then &, < and > as entities.
std::string getPreparedString(const std::string& Text);

// Lengths count characters.
std::string PadStrToLen(const std::string& Text, std::int32_t Length, char FillChar,
                        bool OnRight);
// Blanks deleted from the right until the text fits, then cut to MaxLen.
std::string TruncAtWord(const std::string& Text, std::int32_t MaxLen);
std::string Phone_DelNotDigit(const std::string& Text);

// Each non-empty part behind its configured label.
std::string MakeAddressText(const std::string& Area, const std::string& Street,
                            const std::string& House, const std::string& Building,
                            const std::string& Korpus, const std::string& Structure,
                            const std::string& Flat);

// One line of XML exchanged with the device configuration client; values go in as given
// (the caller escapes them).
std::string MakeGprsParamsXml(const std::string& Name, const std::string& Apn,
                              const std::string& Login, const std::string& Password,
                              const std::string& Ip, const std::string& Port,
                              std::int32_t Operator);

// Every child of the document element reduced to the text of its VALUE child; empty,
// logged, when the text is no XML. A child without VALUE ends up empty.
std::string makeLightTemplate(const std::string& XmlText);

// An XML text fit for a log line: the content of elements that carry secrets masked and
// the whole cut to a bounded length.
std::string XmlTextForLog(std::string_view XmlText);

}  // namespace qardoa::krn
