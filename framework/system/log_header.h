// The header a framework program writes into every log file it opens (new, a new part,
// or reopened after the separator): who wrote the file, in which session and where.
#pragma once

#include <cstdint>

#include "framework/log/logger.h"

namespace qardoa {

// Six lines: "/* ", " * " + the detailed information line, " * " + the session line,
// " * " + the environment line, " * " + the load time (or "-"), " */". Part is not used.
// The runner installs it with TLogger::SetHeader.
void WriteLogHeader(std::int32_t Part, TLogWriter& Writer);

}  // namespace qardoa
