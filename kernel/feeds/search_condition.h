// Whether a workstation's selection condition may run as the condition of the card search:
// one expression, so that it cannot end the statement, open a second one or comment out
// the rest. Quoted text ('…' or "…", a doubled quote staying inside) is not looked into.
#pragma once

#include <string_view>

namespace qardoa::krn {

// False for a ";", a "--" or "/*", or a ")" without its "(" outside quotes, and for an
// unclosed quote or bracket.
bool IsSingleCondition(std::string_view Filter);

}  // namespace qardoa::krn
