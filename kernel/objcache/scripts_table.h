// The scenario scripts and their bindings to objects: scripts sorted by id, one link per
// object sorted by object id, both under one lock that comes before the object-index lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

class TkrnObjCh;

inline constexpr std::int32_t kScriptsGrowStep = 512;
// Bytes of one script and of one link record in the memory figures.
inline constexpr std::int32_t kScriptRecSize = 53;
inline constexpr std::int32_t kScriptLinkRecSize = 20;

struct TScriptLinkTableRec {
  std::int32_t ID_OBJ = 0;
  // The object's card when the link was added; -1 when the object was not in the cache.
  std::int32_t ID_CUST = 0;
  std::int32_t ID_SCRIPT = 0;
  std::int32_t PM_CODE = 0;
  std::int32_t TEC_CODE = 0;
};

class TObjScripts {
 public:
  explicit TObjScripts(TkrnObjCh& Cache);

  // Adds the script, or replaces the text of a stored one (its name stays); the index of
  // the script, -1 on failure.
  std::int32_t Scripts_AddScript(std::int32_t ID_SCRIPT, const std::string& SCRIPT, const std::string& ScriptName);
  // Removes the script; its links stay.
  bool Scripts_DeleteScript(std::int32_t ID_SCRIPT);
  bool Scripts_GetScriptNameById(std::int32_t ID_SCRIPT, std::string& ScriptName);
  // True only for a script with a text; out-values of an absent script stay untouched.
  bool Scripts_GetScriptById(std::int32_t ID_SCRIPT, std::string& SCRIPT, std::string& ScriptName);
  bool Scripts_GetScriptByObjId(std::int32_t ID_OBJ, std::string& SCRIPT, std::string& ScriptName,
                                std::int32_t& ID_CUST);
  // Binds the script to the object, replacing the object's link; the index, -1 on failure.
  std::int32_t Scripts_AddScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ);
  // Removes the object's link, whatever its script.
  bool Scripts_DeleteScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ);
  // The object's script; with ID_CUST above 0, a link carrying that card wins over the
  // object's own link of another card, which is only the fallback.
  bool Scripts_GetScriptIdbyObjId(std::int32_t ID_OBJ, std::int32_t& ID_SCRIPT, std::int32_t& ID_CUST);
  // Whether a linked object (or the object of a linked card) is an online device.
  bool Scripts_ExistActiveScripts();
  // One line per script into the dated log fn.
  void Scripts_saveToFile(const std::string& fn);
  // Link capacity × 20 + script capacity × 53 + the length of every text.
  std::int32_t Scripts_GetSize();

  std::int32_t Scripts_Count();
  std::int32_t Scripts_LinkCount();
  // Read without the lock, for the memory report.
  std::int32_t ScriptsCount() const noexcept { return fScriptsCount; }
  std::int32_t ScriptLinksCount() const noexcept { return fScriptLinksCount; }

 private:
  struct TScriptTableRec {
    std::int32_t ID_SCRIPT = 0;
    TShortStr<40> fName{};
    std::string SCRIPT;
  };
  std::int32_t FindScript(std::int32_t ID_SCRIPT) const;

  TkrnObjCh& fCache;
  TSyncMREW fScriptsSynchro{"fScriptsSynchro"};
  std::vector<TScriptTableRec> fScripts;
  std::vector<TScriptLinkTableRec> fScriptLinks;
  std::int32_t fScriptsCount = 0;
  std::int32_t fScriptsCapacity = kScriptsGrowStep;
  std::int32_t fScriptLinksCount = 0;
  std::int32_t fScriptLinksCapacity = kScriptsGrowStep;
};

}  // namespace qardoa::krn
