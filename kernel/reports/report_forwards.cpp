#include "kernel/reports/report_forwards.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TForwardLog {
  std::mutex Lock;
  std::vector<TForwardedHistoryRequest> Requests;
  bool Answer = false;
};

TForwardLog& ForwardLog() {
  static TForwardLog log;
  return log;
}

}  // namespace

// pending: timed tasks and reports
bool RekonForwardHistoryRequest(std::int32_t Code, std::uint64_t Link, const TcrrOperReportRec& Rec,
                                const std::string& CustList, const std::string& CodeList) {
  std::lock_guard lock(ForwardLog().Lock);
  ForwardLog().Requests.push_back({Code, Link, Rec, CustList, CodeList});
  return ForwardLog().Answer;
}

std::vector<TForwardedHistoryRequest> TakeForwardedHistoryRequests() {
  std::lock_guard lock(ForwardLog().Lock);
  return std::exchange(ForwardLog().Requests, {});
}

void SetHistoryForwardAnswer(bool Answer) {
  std::lock_guard lock(ForwardLog().Lock);
  ForwardLog().Answer = Answer;
}

}  // namespace qardoa::krn
