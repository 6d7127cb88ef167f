#include "kernel/dbmodule/connection_definitions.h"

#include <map>
#include <mutex>

namespace qardoa::krn {

namespace {

struct TConnectionDefinitions {
  std::mutex Lock;
  std::map<std::string, TFbConnectParams, std::less<>> Named;
};

TConnectionDefinitions& ConnectionDefinitions() {
  static TConnectionDefinitions definitions;
  return definitions;
}

}  // namespace

void RegisterConnectionDefinition(std::string_view Name, const TFbConnectParams& Params) {
  TConnectionDefinitions& defs = ConnectionDefinitions();
  std::lock_guard lock(defs.Lock);
  defs.Named.insert_or_assign(std::string(Name), Params);
}

bool AddConnectionDefinitionIfMissing(std::string_view Name, const TFbConnectParams& Params) {
  TConnectionDefinitions& defs = ConnectionDefinitions();
  std::lock_guard lock(defs.Lock);
  return defs.Named.try_emplace(std::string(Name), Params).second;
}

void DeleteConnectionDefinition(std::string_view Name) {
  TConnectionDefinitions& defs = ConnectionDefinitions();
  std::lock_guard lock(defs.Lock);
  if (const auto found = defs.Named.find(Name); found != defs.Named.end()) defs.Named.erase(found);
}

std::optional<TFbConnectParams> FindConnectionDefinition(std::string_view Name) {
  TConnectionDefinitions& defs = ConnectionDefinitions();
  std::lock_guard lock(defs.Lock);
  const auto found = defs.Named.find(Name);
  if (found == defs.Named.end()) return std::nullopt;
  return found->second;
}

}  // namespace qardoa::krn
