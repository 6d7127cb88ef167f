#include "kernel/core/thread_without_database.h"

#include <chrono>
#include <exception>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

TGlobalThreadNotBD::TGlobalThreadNotBD(void* AOwner, const std::string& NameThread)
    : TGTforGlobal(AOwner, NameThread) {}

TGlobalThreadNotBD::~TGlobalThreadNotBD() {
  try {
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") TGlobalThreadNotBD.Destroy", E.what());
  }
}

bool TGlobalThreadNotBD::ExitFromOurThread() {
  try {
    if (KrnStopping.load() || Terminated()) return true;
    if (KrnThreadsDBAllowed.load()) return false;
    WriteThreadLog("******* Поток(Останавливаем)    : " + FullName());
    while (!KrnThreadsDBAllowed.load()) {
      if (KrnStopping.load() || Terminated()) return true;
      if (EnableExecWoDBConnect()) break;
      KrnWaitForFlags(
          [this] {
            return KrnThreadsDBAllowed.load() || KrnStopping.load() || Terminated() ||
                   EnableExecWoDBConnect();
          },
          std::chrono::milliseconds(1000));
    }
    WriteThreadLog(">>>>>>> Поток(Восстанавливаем)    : " + FullName());
    return false;
  } catch (const std::exception& E) {
    KrnLogError("(" + FullName() + ") TGlobalThreadNotBD.ExitFromOurThread", E.what());
    return false;
  }
}

}  // namespace qardoa::krn
