#include "kernel/globals/pending_calls.h"

#include <map>
#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

// Nothing takes the journal in a running kernel; it keeps the latest calls only.
constexpr std::size_t kPendingCallsKept = 65536;

std::mutex PendingCallsLock;
std::vector<TPendingCall> PendingCallList;
std::map<std::string, TPendingAnswer, std::less<>> PendingAnswers;

}  // namespace

void NotePendingCall(std::string Name, std::vector<std::int64_t> Args, std::string Text) {
  std::lock_guard lock(PendingCallsLock);
  if (PendingCallList.size() >= kPendingCallsKept)
    PendingCallList.erase(PendingCallList.begin(),
                          PendingCallList.begin() + static_cast<std::ptrdiff_t>(kPendingCallsKept / 2));
  PendingCallList.push_back({std::move(Name), std::move(Args), std::move(Text)});
}

std::vector<TPendingCall> TakePendingCalls() {
  std::lock_guard lock(PendingCallsLock);
  return std::exchange(PendingCallList, {});
}

void SetPendingAnswer(std::string Name, std::int64_t Value, std::string Text) {
  std::lock_guard lock(PendingCallsLock);
  PendingAnswers[std::move(Name)] = {Value, std::move(Text)};
}

TPendingAnswer PendingAnswer(std::string_view Name, std::int64_t Default) {
  std::lock_guard lock(PendingCallsLock);
  const auto it = PendingAnswers.find(Name);
  if (it == PendingAnswers.end()) return {Default, {}};
  return it->second;
}

void ClearPendingAnswers() {
  std::lock_guard lock(PendingCallsLock);
  PendingAnswers.clear();
}

}  // namespace qardoa::krn
