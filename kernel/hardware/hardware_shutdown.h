// The equipment shutdown walk, the whole re-initialisation on an operator's request, and
// the two tree lookups that choose the branch to re-initialise after a change.
#pragma once

#include <cstdint>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TDM_44;

void KillAllDevices2(TDM_44* DM);
bool KillDeviceBranch(std::int32_t Id, TDM_44* DM);
void StopRavixConnections2();
// One at a time, with a rest of 120 s after each run; a request meanwhile is refused with
// its event. DM null: the configuration in memory is started again.
void ReinitAllDevices(TDM_44* DM);
std::int32_t FindMainHW(std::int32_t Id);
std::int32_t FindCommonHWBranch(std::int32_t A, std::int32_t B);

// The earliest next re-initialisation; 0 at program start.
TDateTime ReinitAllowedFrom();
void ResetReinitRest();

}  // namespace qardoa::krn
