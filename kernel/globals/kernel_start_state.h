// What the kernel's start and stop sequences set and the rest of the kernel reads: the
// readiness flags, the database's version and identity, and the kernel's application
// objects.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_flags.h"

#include "kernel/globals/kernel_start_values.h"

namespace qardoa::krn {

// Set from the start of the database connection until it succeeded.
extern TKrnFlag KrnDBConnecting;
// Set while the start runs; cleared by its last step.
extern TKrnFlag KrnNotReady;
// Between the creation of the client-link registry and the stop.
extern TKrnFlag KrnActive;
// Once every thread of the start runs.
extern TKrnFlag KrnThreadsReady;
// Device messages are dropped / commands are refused while set.
extern TKrnFlag KrnDevMessagesStopped;
extern TKrnFlag KrnCmdSendingForbidden;
// Set by the connection test while the kernel restarts itself after a database outage;
// the device command sender survives that restart.
extern TKrnFlag KrnDBRestoring;
// When the start began.
extern std::atomic<TDateTime> KrnStartStamp;

// The schema version read at start; 0 before.
extern std::atomic<std::int32_t> KrnDBVersion;
// The two identity values of the database: the MD5 of its GUID text and the MD5 of that.
extern TKrnTextParam KrnDBIdentity1;
extern TKrnTextParam KrnDBIdentity2;
// The kernel's application code, its application object and name, and the application
// object of the customer web service.
inline constexpr std::int32_t kKrnAppCode = 11;
extern std::atomic<std::int32_t> KrnAppCode;
// KrnAppObjId itself is in kernel_start_values.h.
extern std::atomic<std::int32_t> KrnWebServiceAppObjId;
extern TKrnTextParam KrnAppName;
// The name and logical address of this kernel's computer object.
extern TKrnTextParam KrnCompName;
extern std::atomic<std::int32_t> KrnCompLA;

// From the start of the kernel start until its last step, and from the start of the stop.
inline bool KrnStartStopInProgress() { return KrnNotReady.load() || KrnStopping.load(); }
// The kernel works without its main database connection.
inline bool KrnDBEmergencyMode() { return KrnDBLost.load(); }

}  // namespace qardoa::krn
