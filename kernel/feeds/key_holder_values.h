// How a column of the key-holder tables becomes text in the key-holder documents: integers
// (NULL as 0), key codes (64-bit), date-times in the kernel's "dd.mm.yyyy hh:nn:ss" (NULL as
// day 0, 30.12.1899 00:00:00), texts escaped with XMLEscapeAngles or raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

class TKrnQuery;

std::string XoIntText(const TKrnQuery& Q, std::string_view Column);
std::string XoKeyCodeText(const TKrnQuery& Q, std::string_view Column);
std::string XoDateTimeText(const TKrnQuery& Q, std::string_view Column);
std::string XoEscapedText(const TKrnQuery& Q, std::string_view Column);
std::string XoRawText(const TKrnQuery& Q, std::string_view Column);

// "<Name>Value</Name>".
std::string XoElement(std::string_view Name, std::string_view Value);

}  // namespace qardoa::krn
