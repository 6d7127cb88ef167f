// Named connection definitions of the database modules: the pooled definition
// "Qardo_DB_Conn" is registered here once the kernel's own connection is known, and a
// module that is told to use it connects with its parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/database/firebird_client.h"

namespace qardoa::krn {

inline constexpr std::string_view kQardoDBConnDef = "Qardo_DB_Conn";

// Looking up, adding and removing are safe from any thread.
void RegisterConnectionDefinition(std::string_view Name, const TFbConnectParams& Params);
// Adds the definition unless one of that name exists (its first parameters stay); true
// when added.
bool AddConnectionDefinitionIfMissing(std::string_view Name, const TFbConnectParams& Params);
void DeleteConnectionDefinition(std::string_view Name);
std::optional<TFbConnectParams> FindConnectionDefinition(std::string_view Name);

}  // namespace qardoa::krn
