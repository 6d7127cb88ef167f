#include "kernel/objcache/trelx_channel_table.h"

namespace qardoa::krn {

// pending: Trelx channel table
bool TTrelxConTable::InitTrelxConTable(std::int32_t) { return true; }

// pending: Trelx channel table
void TTrelxConTable::DoneTrelxConTable() {}

// pending: Trelx channel table
bool TTrelxConTable::iDelFromTrelxConTable(std::int32_t, std::string_view) { return false; }

// pending: Trelx channel table
std::int32_t TTrelxConTable::TrelxCon_FindById(std::int32_t) { return -1; }

// pending: Trelx channel table
bool TTrelxConTable::IsCurComDevValid(std::int32_t, bool& IsTraditionalChannel, std::string_view) {
  IsTraditionalChannel = false;
  return false;
}

}  // namespace qardoa::krn
