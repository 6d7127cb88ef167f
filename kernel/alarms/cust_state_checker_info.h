// What the card-state checker thread tells of its automatic checks.
#pragma once

#include <atomic>
#include <string>

namespace qardoa::krn {

// pending: event tape, alarms and notifications
class TKrnThrCustStateChecker {
 public:
  virtual ~TKrnThrCustStateChecker() = default;
  // The state of the automatic arm-state check and of the long-term-guard check.
  virtual std::string GetCustStateCheckInfo() = 0;
  virtual std::string GetDOCheckInfo() = 0;
};

// The checker thread; null while it does not run.
extern std::atomic<TKrnThrCustStateChecker*> KrnThrCustStateChecker;

}  // namespace qardoa::krn
