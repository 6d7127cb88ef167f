#include "kernel/links/parsec_import_log.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: access-control, workstation, database-manager and replicator links
void ParsecLogImport(const std::string& Prefix, const std::string& Text, std::int32_t Level, std::int32_t Indent) {
  NotePendingCall("ParsecLogImport", {Level, Indent}, Prefix + "|" + Text);
}

}  // namespace qardoa::krn
