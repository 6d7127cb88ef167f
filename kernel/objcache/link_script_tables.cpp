#include "kernel/objcache/link_script_tables.h"

#include <algorithm>

namespace qardoa::krn {

std::int32_t TObjLinkTables::Scripts_AddScript(std::int32_t ID_SCRIPT, const std::string& SCRIPT,
                                               const std::string& ScriptName) {
  if (ID_SCRIPT <= 0) return -1;
  const std::lock_guard lock(fScriptsSynchro);
  fScripts.push_back({ID_SCRIPT, SCRIPT, ScriptName});
  return static_cast<std::int32_t>(fScripts.size()) - 1;
}

std::int32_t TObjLinkTables::Scripts_AddScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ) {
  const std::lock_guard lock(fScriptsSynchro);
  if (std::none_of(fScripts.begin(), fScripts.end(), [&](const TScript& s) { return s.Id == ID_SCRIPT; }))
    return -1;
  fScriptLinks.emplace_back(ID_SCRIPT, ID_OBJ);
  return static_cast<std::int32_t>(fScriptLinks.size()) - 1;
}

bool TObjLinkTables::Scripts_GetScriptNameById(std::int32_t ID_SCRIPT, std::string& Name) {
  const std::lock_guard lock(fScriptsSynchro);
  for (const TScript& s : fScripts) {
    if (s.Id != ID_SCRIPT) continue;
    Name = s.Name;
    return true;
  }
  return false;
}

std::int32_t TObjLinkTables::Scripts_Count() {
  const std::lock_guard lock(fScriptsSynchro);
  return static_cast<std::int32_t>(fScripts.size());
}

std::int32_t TObjLinkTables::Scripts_LinkCount() {
  const std::lock_guard lock(fScriptsSynchro);
  return static_cast<std::int32_t>(fScriptLinks.size());
}

}  // namespace qardoa::krn

namespace qardoa::krn {

// pending: links, scripts and strings side tables
std::int32_t TObjLinkTables::Scripts_GetSize() {
  const std::lock_guard lock(fScriptsSynchro);
  std::int64_t size = static_cast<std::int64_t>(std::max<std::size_t>(fScriptLinks.size(), 512)) * 20 +
                      static_cast<std::int64_t>(std::max<std::size_t>(fScripts.size(), 512)) * 53;
  for (const TScript& s : fScripts) size += static_cast<std::int64_t>(s.Text.size());
  return static_cast<std::int32_t>(size);
}

}  // namespace qardoa::krn
