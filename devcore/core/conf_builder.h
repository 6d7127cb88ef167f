#pragma once

#include <string>

#include "devcore/core/conf_record.h"

namespace qardoa::devcore {

// Longest generated line, its line end included; longer options or keys are cut.
constexpr std::size_t conf_max_generated_line = 1023;

// The configuration text of the record. Settings equal to the defaults of the
// programs that read the text are left out.
std::string conf_build_text(const conf_record& record);

}  // namespace qardoa::devcore
