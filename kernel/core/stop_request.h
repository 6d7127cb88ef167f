// A stop asked for on a kernel thread (the connection-test timer, the replicator link): the
// thread only records it; the main loop runs the stop and ends the process with the code,
// so no thread has to join itself.
#pragma once

#include <functional>

namespace qardoa::krn {

// Records the request (the first code wins) and wakes the main loop through the hook.
void KrnRequestStop(int ExitCode);
// The recorded code, or -1 when no stop was asked for.
int KrnRequestedStopCode();
void KrnClearStopRequest();
// How the request reaches the main loop; the program sets it.
void SetKrnStopRequestHook(std::function<void()> Hook);

}  // namespace qardoa::krn
