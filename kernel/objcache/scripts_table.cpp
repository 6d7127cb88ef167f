#include "kernel/objcache/scripts_table.h"

#include <algorithm>
#include <exception>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

// Grows a capacity figure by one step when the count has reached it less one.
void Grow(std::int32_t Count, std::int32_t& Capacity) {
  if (Count >= Capacity - 1) Capacity += kScriptsGrowStep;
}

}  // namespace

TObjScripts::TObjScripts(TkrnObjCh& Cache) : fCache(Cache) {
  fScripts.reserve(kScriptsGrowStep);
  fScriptLinks.reserve(kScriptsGrowStep);
}

std::int32_t TObjScripts::FindScript(std::int32_t ID_SCRIPT) const {
  const auto at = std::lower_bound(fScripts.begin(), fScripts.end(), ID_SCRIPT,
                                   [](const TScriptTableRec& R, std::int32_t Id) { return R.ID_SCRIPT < Id; });
  if (at == fScripts.end() || at->ID_SCRIPT != ID_SCRIPT) return -1;
  return static_cast<std::int32_t>(at - fScripts.begin());
}

std::int32_t TObjScripts::Scripts_AddScript(std::int32_t ID_SCRIPT, const std::string& SCRIPT,
                                            const std::string& ScriptName) {
  LogTMRSWSWriting("fScriptsSynchro", 1, 0);
  std::int32_t index = -1;
  try {
    const SyncWriteGuard guard(fScriptsSynchro);
    Grow(fScriptsCount, fScriptsCapacity);
    const auto at = std::lower_bound(fScripts.begin(), fScripts.end(), ID_SCRIPT,
                                     [](const TScriptTableRec& R, std::int32_t Id) { return R.ID_SCRIPT < Id; });
    index = static_cast<std::int32_t>(at - fScripts.begin());
    if (at != fScripts.end() && at->ID_SCRIPT == ID_SCRIPT) {
      at->SCRIPT = SCRIPT;
    } else {
      TScriptTableRec rec;
      rec.ID_SCRIPT = ID_SCRIPT;
      rec.fName.Set(ScriptName);
      rec.SCRIPT = SCRIPT;
      fScripts.insert(at, std::move(rec));
      fScriptsCount = static_cast<std::int32_t>(fScripts.size());
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_AddScript", e.what());
    index = -1;
  }
  LogTMRSWSWriting("fScriptsSynchro", 1, 1);
  return index;
}

bool TObjScripts::Scripts_DeleteScript(std::int32_t ID_SCRIPT) {
  LogTMRSWSWriting("fScriptsSynchro", 2, 0);
  bool removed = false;
  try {
    const SyncWriteGuard guard(fScriptsSynchro);
    const std::int32_t at = FindScript(ID_SCRIPT);
    if (at >= 0) {
      fScripts.erase(fScripts.begin() + at);
      fScriptsCount = static_cast<std::int32_t>(fScripts.size());
      removed = true;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_DeleteScript", e.what());
  }
  LogTMRSWSWriting("fScriptsSynchro", 2, 1);
  return removed;
}

bool TObjScripts::Scripts_GetScriptNameById(std::int32_t ID_SCRIPT, std::string& ScriptName) {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    const std::int32_t at = FindScript(ID_SCRIPT);
    if (at < 0) return false;
    ScriptName = fScripts[static_cast<std::size_t>(at)].fName.Get();
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_GetScriptNameById", e.what());
    return false;
  }
}

bool TObjScripts::Scripts_GetScriptById(std::int32_t ID_SCRIPT, std::string& SCRIPT, std::string& ScriptName) {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    const std::int32_t at = FindScript(ID_SCRIPT);
    if (at < 0) return false;
    const TScriptTableRec& rec = fScripts[static_cast<std::size_t>(at)];
    ScriptName = rec.fName.Get();
    SCRIPT = rec.SCRIPT;
    return !SCRIPT.empty();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_GetScriptById", e.what());
    return false;
  }
}

bool TObjScripts::Scripts_GetScriptByObjId(std::int32_t ID_OBJ, std::string& SCRIPT, std::string& ScriptName,
                                           std::int32_t& ID_CUST) {
  std::int32_t scriptId = 0;
  if (!Scripts_GetScriptIdbyObjId(ID_OBJ, scriptId, ID_CUST)) return false;
  return Scripts_GetScriptById(scriptId, SCRIPT, ScriptName);
}

std::int32_t TObjScripts::Scripts_AddScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ) {
  LogTMRSWSWriting("fScriptsSynchro", 3, 0);
  std::int32_t index = -1;
  try {
    const SyncWriteGuard guard(fScriptsSynchro);
    Grow(fScriptLinksCount, fScriptLinksCapacity);
    TScriptLinkTableRec rec;
    rec.ID_OBJ = ID_OBJ;
    rec.ID_SCRIPT = ID_SCRIPT;
    {
      const TObjReadGuard nodes(fCache.Store());
      const PKrnConfigTreeNodeRec2 node = fCache.iGet_ObjectById(ID_OBJ);
      rec.ID_CUST = node == nullptr ? -1 : node->cust_id;
    }
    const auto at = std::lower_bound(fScriptLinks.begin(), fScriptLinks.end(), ID_OBJ,
                                     [](const TScriptLinkTableRec& R, std::int32_t Id) { return R.ID_OBJ < Id; });
    index = static_cast<std::int32_t>(at - fScriptLinks.begin());
    if (at != fScriptLinks.end() && at->ID_OBJ == ID_OBJ) {
      *at = rec;
    } else {
      fScriptLinks.insert(at, rec);
      fScriptLinksCount = static_cast<std::int32_t>(fScriptLinks.size());
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_AddScriptLink", e.what());
    index = -1;
  }
  LogTMRSWSWriting("fScriptsSynchro", 3, 1);
  return index;
}

bool TObjScripts::Scripts_DeleteScriptLink(std::int32_t, std::int32_t ID_OBJ) {
  LogTMRSWSWriting("fScriptsSynchro", 4, 0);
  bool removed = false;
  try {
    const SyncWriteGuard guard(fScriptsSynchro);
    const auto at = std::find_if(fScriptLinks.begin(), fScriptLinks.end(),
                                 [&](const TScriptLinkTableRec& R) { return R.ID_OBJ == ID_OBJ; });
    if (at != fScriptLinks.end()) {
      fScriptLinks.erase(at);
      fScriptLinksCount = static_cast<std::int32_t>(fScriptLinks.size());
      removed = true;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_DeleteScriptLink", e.what());
  }
  LogTMRSWSWriting("fScriptsSynchro", 4, 1);
  return removed;
}

bool TObjScripts::Scripts_GetScriptIdbyObjId(std::int32_t ID_OBJ, std::int32_t& ID_SCRIPT, std::int32_t& ID_CUST) {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    const TScriptLinkTableRec* fallback = nullptr;
    for (const TScriptLinkTableRec& link : fScriptLinks) {
      const bool matches = link.ID_OBJ == ID_OBJ || (ID_CUST > 0 && link.ID_CUST == ID_CUST);
      if (!matches) continue;
      if (ID_CUST < 1 || link.ID_CUST == ID_CUST) {
        ID_SCRIPT = link.ID_SCRIPT;
        ID_CUST = link.ID_CUST;
        return true;
      }
      fallback = &link;
    }
    if (fallback == nullptr || fallback->ID_SCRIPT <= 0) return false;
    ID_SCRIPT = fallback->ID_SCRIPT;
    ID_CUST = fallback->ID_CUST;
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_GetScriptIdbyObjId", e.what());
    return false;
  }
}

bool TObjScripts::Scripts_ExistActiveScripts() {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    for (const TScriptLinkTableRec& link : fScriptLinks) {
      if (link.ID_OBJ > 0 && fCache.Get_IsOnlineDevice(link.ID_OBJ, true, "")) return true;
      if (link.ID_CUST > 0) {
        const std::int32_t objId = fCache.Get_ObjIdByCustId(link.ID_CUST, "");
        if (objId > 0 && fCache.Get_IsOnlineDevice(objId, true, "")) return true;
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_ExistActiveScripts", e.what());
  }
  return false;
}

void TObjScripts::Scripts_saveToFile(const std::string& fn) {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    for (std::size_t i = 0; i < fScripts.size(); ++i) {
      const TScriptTableRec& rec = fScripts[i];
      WriteToNamedLog(fn,
                      Format("[%d] ID=%d, SCRIPT=", static_cast<std::int32_t>(i), rec.ID_SCRIPT) + "\"" + rec.SCRIPT +
                          "\"",
                      false, 0);
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_saveToFile", e.what());
  }
}

std::int32_t TObjScripts::Scripts_GetSize() {
  try {
    const SyncReadGuard guard(fScriptsSynchro);
    std::int64_t size = std::int64_t{fScriptLinksCapacity} * kScriptLinkRecSize +
                        std::int64_t{fScriptsCapacity} * kScriptRecSize;
    for (const TScriptTableRec& rec : fScripts) size += static_cast<std::int64_t>(rec.SCRIPT.size());
    return static_cast<std::int32_t>(size);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Scripts_GetSize", e.what());
    return 0;
  }
}

std::int32_t TObjScripts::Scripts_Count() {
  const SyncReadGuard guard(fScriptsSynchro);
  return static_cast<std::int32_t>(fScripts.size());
}

std::int32_t TObjScripts::Scripts_LinkCount() {
  const SyncReadGuard guard(fScriptsSynchro);
  return static_cast<std::int32_t>(fScriptLinks.size());
}

}  // namespace qardoa::krn
