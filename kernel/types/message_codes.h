// Device message codes: what one decoded device message says, as every channel puts it
// into the message record. A numbering of its own, apart from the event codes; texts exist
// for 206 codes of 0..341.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The code's text, or an empty view for a code without one.
std::string_view MsgCodeText(std::int32_t Code) noexcept;

// The code's text; "Код = <code>" for a code without one.
std::string KrnMsgCodeToStr(std::int32_t Code);

}  // namespace qardoa::krn
