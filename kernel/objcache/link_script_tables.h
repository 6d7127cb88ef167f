// The scripts with their object bindings, as the start-up load fills them.
// pending: links, scripts and strings side tables
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/types/tree_records.h"

namespace qardoa::krn {

class TObjLinkTables {
 public:
  // The index of the script, -1 when refused (an id of 0 or less).
  std::int32_t Scripts_AddScript(std::int32_t ID_SCRIPT, const std::string& SCRIPT, const std::string& ScriptName);
  // The index of the binding, -1 when the script is unknown.
  std::int32_t Scripts_AddScriptLink(std::int32_t ID_SCRIPT, std::int32_t ID_OBJ);
  bool Scripts_GetScriptNameById(std::int32_t ID_SCRIPT, std::string& Name);
  std::int32_t Scripts_Count();
  std::int32_t Scripts_LinkCount();
  // Memory for the memory report. pending: links, scripts and strings side tables
  std::int32_t Scripts_GetSize();

 private:
  struct TScript {
    std::int32_t Id;
    std::string Text;
    std::string Name;
  };
  std::mutex fScriptsSynchro;
  std::vector<TScript> fScripts;
  std::vector<std::pair<std::int32_t, std::int32_t>> fScriptLinks;
};

}  // namespace qardoa::krn
