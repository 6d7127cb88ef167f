#include "kernel/objcache/trelx_channel_table.h"

namespace qardoa::krn {

// pending: Trelx channel table
bool TTrelxConTable::iDelFromTrelxConTable(std::int32_t, std::string_view) { return false; }

// pending: Trelx channel table
std::int32_t TTrelxConTable::TrelxCon_FindById(std::int32_t) { return -1; }

}  // namespace qardoa::krn
