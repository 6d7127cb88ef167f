#include "kernel/objcache/strings_table.h"

namespace qardoa::krn {

// pending: strings table
bool TObjStrings::Strings_DeleteStringInfo(std::int32_t, std::int32_t) { return false; }
void TObjStrings::Strings_ClearTable() {}

}  // namespace qardoa::krn
