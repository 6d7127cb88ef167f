// The start and end of the kernel's auxiliary modules as one explicit, counted pair: the
// kernel's start-up calls KrnAuxModulesInit before anything of kernel/globals is used and
// KrnAuxModulesDone at its end, so nothing depends on the order of static initialisation.
// The first Init runs the load steps; later Inits only count. The Done that brings the
// count back to 0 runs the unload steps.
//
// Load steps: the named locks of the one-day passes and their readers; the start values of
// the dated-log switches, disk figures and out-of-memory flag; the start values of the
// global parameters; the cipher's default key and the special PIN from the kernel
// settings; and, once per process, the deferred start step "ii_aux" (priority 0) that sets
// the configuration folder and the per-computer file template once the framework knows its
// folders.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/sync.h"

namespace qardoa::krn {

// What the kernel settings give the auxiliary modules.
struct TKrnAuxSettings {
  // The cipher's default key: 32 hex digits, the four words in storage order; empty for
  // none (the device-channel cipher then refuses an empty key text).
  std::string CipherKey;
  // The deployment's special PIN as decimal digits; empty for none.
  std::string SpecialPin;
};

void KrnAuxModulesInit(const TKrnAuxSettings& Settings);
void KrnAuxModulesDone();
std::int32_t KrnAuxModulesLoadCount();

// The lock of the one-day passes ("OneDayPassTMREWS"). Raises Exception outside an
// Init/Done pair.
TSyncMREW& OneDayPassTMREWS();

// The deferred step "ii_aux": the configuration folder (the framework's EtcDir) and the
// per-computer file template "<configuration folder>/%s.conf".
void KrnAuxDeferredStep();
// Empty until the deferred step ran.
std::string KrnConfigFolder();
std::string KrnThisComputerFileTemplate();

}  // namespace qardoa::krn
