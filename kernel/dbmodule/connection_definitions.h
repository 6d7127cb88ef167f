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

// pending: Kernel framework services (the shared connection manager)
void RegisterConnectionDefinition(std::string_view Name, const TFbConnectParams& Params);
void DeleteConnectionDefinition(std::string_view Name);
std::optional<TFbConnectParams> FindConnectionDefinition(std::string_view Name);

}  // namespace qardoa::krn
