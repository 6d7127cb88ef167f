#include "kernel/alarms/table_lock.h"

namespace qardoa::krn {

TTableReadGuard::~TTableReadGuard() {
  try {
    fLock.EndRead();
  } catch (...) {  // the guard's own hold is always there to release
  }
}

TTableWriteGuard::~TTableWriteGuard() {
  try {
    fLock.EndWrite();
  } catch (...) {  // the guard's own hold is always there to release
  }
}

}  // namespace qardoa::krn
