#include "kernel/dbops/write_info_db.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TWriteInfoDBCalls {
  std::mutex Lock;
  std::vector<std::vector<std::string>> Calls;
};

TWriteInfoDBCalls& WriteInfoDBCalls() {
  static TWriteInfoDBCalls calls;
  return calls;
}

}  // namespace

// pending: database operations: alarms, reactions and customers
bool xFuncWriteInfoDB(TDM_44&, const std::vector<std::string>& Lines) {
  std::lock_guard lock(WriteInfoDBCalls().Lock);
  WriteInfoDBCalls().Calls.push_back(Lines);
  return true;
}

std::vector<std::vector<std::string>> TakeWriteInfoDBCalls() {
  std::lock_guard lock(WriteInfoDBCalls().Lock);
  return std::exchange(WriteInfoDBCalls().Calls, {});
}

}  // namespace qardoa::krn
