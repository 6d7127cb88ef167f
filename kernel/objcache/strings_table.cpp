#include "kernel/objcache/strings_table.h"

#include <algorithm>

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

namespace qardoa::krn {

// pending: strings table
std::int32_t TObjStrings::Strings_Count() {
  const std::lock_guard lock(fStringsSynchro);
  return static_cast<std::int32_t>(fEntries.size());
}

// pending: strings table
std::int32_t TObjStrings::Strings_GetSize() {
  const std::lock_guard lock(fStringsSynchro);
  std::int64_t size = static_cast<std::int64_t>(std::max<std::size_t>(fEntries.size(), 2048)) * 16;
  for (const auto& entry : fEntries) size += static_cast<std::int64_t>(entry.second.size());
  return static_cast<std::int32_t>(size);
}

}  // namespace qardoa::krn
