// The database server as the kernel's settings name it: tests on the database path and the
// server text, the lookups that turn a server name into an address and back, the
// kernel-wide texts of the server's address and name, and the statement counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/globals/id_texts.h"

namespace qardoa::krn {

// Statements run by the data modules of all threads.
extern std::atomic<std::int64_t> SqlStatementCount;

// The host name of a dotted IPv4 address by reverse lookup; empty when none.
std::string ResolveIPv4ToHostText(const std::string& Address);

// The database server's address and host name, for the replicator link.
std::string GetDbServerAddress();
std::string GetDbServerName();
// Records Server: an address and the name looked up from it, or a name and its address.
void SetDbServerHost(const std::string& Server);

}  // namespace qardoa::krn
