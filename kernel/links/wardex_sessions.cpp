#include "kernel/links/wardex_sessions.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TWardexSessionRecords {
  std::mutex Lock;
  std::vector<TWardexSessionCall> Calls;
};

TWardexSessionRecords& WardexSessionRecords() {
  static TWardexSessionRecords records;
  return records;
}

void RecordWardexSession(const char* What, std::string Text) {
  std::lock_guard lock(WardexSessionRecords().Lock);
  WardexSessionRecords().Calls.push_back({What, std::move(Text)});
}

}  // namespace

// pending: outside-system links
void i_Wardex_LinkUp(const std::string& OperatorName, const std::string&, const std::string& HostName,
                     const std::string&, TDM_44*) {
  RecordWardexSession("up", OperatorName + "|" + HostName);
}

// pending: outside-system links
void i_Wardex_LinkDown(const std::string& HostName, const std::string& AuthKey, TDM_44*) {
  RecordWardexSession("down", HostName + "|" + AuthKey);
}

std::vector<TWardexSessionCall> TakeWardexSessionCalls() {
  std::lock_guard lock(WardexSessionRecords().Lock);
  return std::exchange(WardexSessionRecords().Calls, {});
}

}  // namespace qardoa::krn
