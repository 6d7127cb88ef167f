// TGlobalThreadNotBD: the base of the kernel threads that do not touch the database. Its
// gate still holds the thread while the kernel keeps threads off the database, unless the
// thread runs without the database (EnableExecWoDBConnect).
#pragma once

#include <string>

#include "kernel/core/worker_thread_base.h"

namespace qardoa::krn {

class TGlobalThreadNotBD : public TGTforGlobal {
 public:
  ~TGlobalThreadNotBD() override;

  // The per-cycle gate: true tells the body to leave its loop now.
  bool ExitFromOurThread();

 protected:
  TGlobalThreadNotBD(void* AOwner, const std::string& NameThread);
};

}  // namespace qardoa::krn
