#include "kernel/objcache/strings_table.h"

namespace qardoa::krn {

// pending: strings table
bool TObjStrings::Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_) {
  const std::lock_guard lock(fStringsSynchro);
  return fEntries.erase({ID, TYPE_}) > 0;
}

void TObjStrings::Strings_ClearTable() {
  const std::lock_guard lock(fStringsSynchro);
  fEntries.clear();
}

bool TObjStrings::Strings_AddString(std::int32_t ID, std::int32_t TYPE_, const std::string& DATA) {
  const std::lock_guard lock(fStringsSynchro);
  fEntries[{ID, TYPE_}] = DATA;
  return true;
}

std::string TObjStrings::Strings_GetStringByID(std::int32_t ID, std::int32_t Type_) {
  const std::lock_guard lock(fStringsSynchro);
  const auto found = fEntries.find({ID, Type_});
  return found == fEntries.end() ? std::string() : found->second;
}

}  // namespace qardoa::krn
