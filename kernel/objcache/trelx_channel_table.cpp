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


// pending: Trelx channel table
bool TTrelxConTable::GetRowFromTrelxConTable(std::int32_t, TTrelxConTableRec&, std::string_view,
                                             std::int32_t) {
  return false;
}

// pending: Trelx channel table
std::int32_t TTrelxConTable::UpdateTrelxComDev(std::int32_t, std::int32_t, std::int32_t,
                                               std::string_view, std::int32_t, std::int32_t,
                                               std::int32_t) {
  return 0;
}

// pending: Trelx channel table
bool TTrelxConTable::UpdateTrelxComDevChn(std::int32_t, std::int32_t, std::string_view) {
  return false;
}

// pending: Trelx channel table
std::int32_t TTrelxConTable::QueryRDLState(const TKrnMsgHandlerRec&, bool) { return 0; }

// pending: Trelx channel table
void TTrelxConTable::UpdateRDLState(std::int32_t, std::int32_t) {}

// pending: Trelx channel table
bool TTrelxConTable::IsTheSameComp(std::int32_t ComDevId1, std::int32_t ComDevId2) {
  return ComDevId1 == ComDevId2;
}

}  // namespace qardoa::krn
