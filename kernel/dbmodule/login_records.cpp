#include "kernel/dbmodule/login_records.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TCalls {
  std::mutex Lock;
  std::vector<TLoginRecordCall> Calls;
};

TCalls& Calls() {
  static TCalls calls;
  return calls;
}

void Record(TLoginRecordCall Call) {
  std::lock_guard lock(Calls().Lock);
  Calls().Calls.push_back(std::move(Call));
}

}  // namespace

// pending: kernel database module: core and start-up load
std::int32_t xActionAfterAuth(TDM_44&, const std::string& Guid, std::int32_t ProgramCode, bool Success,
                              std::string& ErrorText) {
  ErrorText.clear();
  Record({Success ? "auth" : "authfail", Guid, ProgramCode});
  return 0;
}

// pending: kernel database module: core and start-up load
void xCreateAlarmBan(TDM_44&, std::int32_t Kind, const TLinkInfo&, const std::string& UserName) {
  Record({"ban", UserName, Kind});
}

std::vector<TLoginRecordCall> TakeLoginRecordCalls() {
  std::lock_guard lock(Calls().Lock);
  return std::exchange(Calls().Calls, {});
}

}  // namespace qardoa::krn
