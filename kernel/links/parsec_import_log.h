// The import channel of the access-control link's logs.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// pending: access-control, workstation, database-manager and replicator links
// Writes Prefix and Text, two blanks per Indent step in front, to the import log when the
// link's level is at least Level; records the call.
void ParsecLogImport(const std::string& Prefix, const std::string& Text, std::int32_t Level, std::int32_t Indent);

}  // namespace qardoa::krn
