// Writing the deferred-SQL spool file: one record per statement (layout in spool_format.h).
#pragma once

#include <optional>
#include <string>

#include "kernel/transport/spool_format.h"

namespace qardoa::krn {

// The data bytes of a statement: its text, and its values behind a 0x00 byte.
std::string EncodeSpoolData(const TSqlQueryRec& Query);
// The whole record; nothing when the data would exceed kSpoolMaxData (no reader would take
// it) or the text holds a 0x00 byte.
std::optional<std::string> EncodeSpoolRecord(const TSqlQueryRec& Query);
// Appends Record to the file at Path, creating the file (mode 0600: statements carry
// passwords) and its folder when missing; raises on failure.
void AppendSpoolRecord(const std::string& Path, const std::string& Record);

}  // namespace qardoa::krn
