#include "kernel/objcache/link_script_tables.h"

#include <algorithm>

namespace qardoa::krn {

void TObjLinkTables::LinksSound_ClearTable() {
  const std::lock_guard lock(fLinksSynchro);
  fSounds.clear();
}

bool TObjLinkTables::LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& Rec) {
  const std::lock_guard lock(fLinksSynchro);
  fSounds.push_back(Rec);
  return true;
}

std::vector<TLinksSoundsByProfileTableRec> TObjLinkTables::LinksSound_All() {
  const std::lock_guard lock(fLinksSynchro);
  return fSounds;
}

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
