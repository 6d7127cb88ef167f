// The data module's housekeeping: the report of the kernel's memory use and request
// queues, whether the prepared duty-officer packet may be handed out again, and the
// database settings the module connects with. The connection test before every
// transaction and the attachment id are members of the module beside these.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// Mode 0 the full report, 1 without the cache lines and the total; "" for other modes.
std::string GetKernelMemAndQueueInfo(std::int32_t Mode);

// The sum of the version counters of the persons, object and card caches (a missing
// cache counts 0), in unsigned 32-bit arithmetic: it wraps, it never overflows.
std::uint32_t GetCachesVersionSum();

// The prepared packet is ready, not empty, younger than 10 minutes, and either its caches
// are unchanged or it is younger than 15 seconds. The caller holds the packet's lock.
bool IsPreparedHalvekPacketValid();

// The kernel's database path, user, password and server, and the copy of the kernel
// settings into the kernel-wide parameters. The password goes to the caller only; it is
// never written to a log or a trace. Refresh plays no part.
void LoadDBSettingsAndParams(std::string& Path, std::string& User, std::string& Password, std::string& Server,
                             bool Refresh);

}  // namespace qardoa::krn
